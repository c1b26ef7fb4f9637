/*
 * Runs the cinematic's timed events: fading pictures and text, typed text, letterbox bars, camera
 * cross-fades and camera moves, and writes some of them back as script blocks. Start resets an
 * event's running state, Update moves it on by one tick, and Draw only reads it, so the counters
 * depend on one Update per tick. Bars and cameras are not drawn here: their events leave values in
 * cine_State for the renderer to pick up. A camera move resolves both its ends for the current
 * tick, blends them by a curve and stores the pose in a camera slot.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/loop.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "render/wavetable.h"
#include "world/dcb.h"

namespace {

// The menus' picture material (texture times twice the vertex colour), blended by the vertex alpha
// (texture alpha times vertex alpha) so that a picture fades.
constexpr uint32_t kCinePictureBlend = 0x300651;
constexpr uint32_t kCinePictureFormat = 0x140000;
constexpr uint32_t kCineMissingPicture = 0xFF303060u;
constexpr uint32_t kCineTeletypeColour = 0xFF808080u;
// In ticks: the wait before a typed character, the longer wait after a line break, and a fixed
// allowance in the event's length.
constexpr int32_t kCineTypeTicks = 4, kCineBreakTicks = 12, kCineTextBaseTicks = 62;
constexpr double kCineTurn = 4294967296.0;  // one full turn in angle words
constexpr double kCinePi = 3.14159265358979323846;
// Reciprocals of each other (1.66 times 0.60240966 is about 1), so that Finish undoes the scaling
// of Start; change them together.
constexpr float kCineEditSlow = 1.66f, kCineEditRestore = 0.60240966f;

// Indexed by the CINE_FADE values, which begin at 1; the empty entry only fills slot 0.
const char* const kCineFadeNames[] = {"", "FADEIN", "FADEOUT", "FADESTAY"};

// Lets the compiler check the arguments against the format; 2 and 3 are the parameter positions,
// counted from 1.
void cineAppend(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One call yields at most 1199 characters; vsnprintf cuts the rest, including a newline at the
// end.
void cineAppend(std::string* out, const char* format, ...) {
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out->append(line);
}

// A type outside 1 to 3 is written as FADEIN, which also keeps the index inside the table.
const char* cineFadeName(int32_t type) { return type >= 1 && type <= 3 ? kCineFadeNames[type] : "FADEIN"; }

// Leaves the block open: the caller adds its own lines and then END.
void cineBeginBlock(const CineEvent& e, const char* kind, std::string* out) {
    cineAppend(out, "BEGIN %s\n", kind);
    e.WriteFlags(out);
    cineAppend(out, "\tTICKS_START    %d\n", e.start);
    cineAppend(out, "\tTICKS_DURATION %d\n", e.duration);
}

// Script coordinates lie on a 1024 by 768 grid laid over the frame. With frameLeft 0 and
// frameWidth 1280, x 512 becomes 640. The 64-bit product keeps large script values from
// overflowing.
int32_t cineScreenX(int32_t x) {
    const CinePlayer& s = cine_State;
    return s.frameLeft + int32_t(int64_t(s.frameWidth) * x / 1024);
}
int32_t cineScreenY(int32_t y) {
    const CinePlayer& s = cine_State;
    return s.frameTop + int32_t(int64_t(s.frameHeight) * y / 768);
}

// Clamps before scaling, so the result fits one byte and can be shifted into the top of a colour;
// 0.5 gives 128.
uint32_t cineAlphaByte(float alpha) { return uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)); }

// A picture of one colour; its pixels are always opaque (a colour value without alpha, as the
// endings' white flash, is shown under its fade, not invisible).
GImage* cineColourPicture(uint32_t colour) {
    const std::vector<uint32_t> pixels(16, colour | 0xFF000000u);
    GImage* picture = ghw_ImageCreate("cinematic");
    // A nonzero result means failure; the empty picture is then freed, so the caller gets either
    // null or a filled one.
    if (picture && ghw_ImageSetPixels(picture, pixels.data(), 4, 4, kCinePictureBlend, kCinePictureFormat) != 0) {
        ghw_ImageFree(picture);
        picture = nullptr;
    }
    return picture;
}

// The extension picks the reader, and anything other than .tga or .mdt is read as PCX. Returns
// null on any failure, which Prepare answers with a plain colour.
GImage* cineFilePicture(const std::string& file) {
    ImageRec rec{};
    const int result = util_HasExtension(file.c_str(), ".tga") || util_HasExtension(file.c_str(), ".mdt")
                           ? image_ReadTGA(&rec, file.c_str())
                           : image_ReadPCX(&rec, file.c_str());
    GImage* picture = nullptr;
    if (result == IMAGE_OK && rec.pixels && rec.width > 0 && rec.height > 0) {
        picture = ghw_ImageCreate("cinematic");
        if (picture && ghw_ImageSetPixels(picture, rec.pixels, rec.width, rec.height, kCinePictureBlend,
                                          kCinePictureFormat) != 0) {
            ghw_ImageFree(picture);
            picture = nullptr;
        }
    }
    // Reached after failed reads too, which is why the record has to start zeroed.
    image_Free(&rec);
    return picture;
}

// An empty id gives the placeholder, and an id without a text gives the id itself, so a missing
// text shows up on screen.
std::string cineLookUp(const std::string& id, const char* none) {
    if (id.empty()) return none;
    const char* text = text_GetMission("CineText", id.c_str());
    return text && text[0] ? std::string(text) : id;
}

// ---- camera orientation: heading about z, then pitch, then roll, as unit quaternions

struct CineQuat {
    double w, x, y, z;
};

// Angle words are signed: 0x40000000 is a quarter turn, and a negative word turns the other way.
double cineRadians(int32_t angle) { return double(angle) * 2.0 * kCinePi / kCineTurn; }
// Taking off the floor brings any angle into one positive turn: minus a quarter becomes 0.75, the
// word 0xC0000000. A value that rounds up to a full turn is masked to 0.
int32_t cineAngle(double radians) {
    const double turns = radians / (2.0 * kCinePi);
    const double word = std::nearbyint((turns - std::floor(turns)) * kCineTurn);
    return int32_t(uint32_t(uint64_t(word) & 0xFFFFFFFFu));
}

// Takes heading, pitch and roll in that order. Half angles are used because a quaternion turns by
// twice its angle: a quarter turn of heading alone gives w and z of about 0.707, with x and y 0.
CineQuat cineQuatOf(const int32_t angles[3]) {
    const double h = cineRadians(angles[0]) / 2, p = cineRadians(angles[1]) / 2, r = cineRadians(angles[2]) / 2;
    const double cy = std::cos(h), sy = std::sin(h), cp = std::cos(p), sp = std::sin(p), cr = std::cos(r),
                 sr = std::sin(r);
    return {cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
            cr * cp * sy - sr * sp * cy};
}

// The reverse of cineQuatOf. Pitch comes out within a quarter turn either way, so steeper input
// angles return as a different triple for the same orientation.
void cineAnglesOf(const CineQuat& q, int32_t angles[3]) {
    // Rounding can push the sine slightly past 1, where asin would give NaN.
    const double sinPitch = std::clamp(2 * (q.w * q.y - q.z * q.x), -1.0, 1.0);
    angles[0] = cineAngle(std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)));
    angles[1] = cineAngle(std::asin(sinPitch));
    angles[2] = cineAngle(std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y)));
}

CineQuat cineSlerp(CineQuat a, CineQuat b, double t) {
    double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same orientation; flipping one makes the blend take the shorter way round.
    if (dot < 0) b = {-b.w, -b.x, -b.y, -b.z}, dot = -dot;
    double wa = 1 - t, wb = t;
    // For nearly equal orientations (less than about 3.6 degrees apart) the sine nears 0 and the
    // division would break down, so the plain linear weights stay; the normalising below restores
    // unit length.
    if (dot < 0.9995) {
        const double theta = std::acos(dot), s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    CineQuat q{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (n > 0) q = {q.w / n, q.x / n, q.y / n, q.z / n};
    return q;
}

// v turned by q (v' = q v q*).
void cineRotate(const CineQuat& q, const double v[3], double out[3]) {
    // t is twice the cross product of q's vector part with v; the result is v + w t + (vector part
    // cross t). This holds only for a unit q.
    const double tx = 2 * (q.y * v[2] - q.z * v[1]), ty = 2 * (q.z * v[0] - q.x * v[2]),
                 tz = 2 * (q.x * v[1] - q.y * v[0]);
    out[0] = v[0] + q.w * tx + (q.y * tz - q.z * ty);
    out[1] = v[1] + q.w * ty + (q.z * tx - q.x * tz);
    out[2] = v[2] + q.w * tz + (q.x * ty - q.y * tx);
}

// Adds modulo 2^32 through unsigned arithmetic, since signed overflow is undefined. For angles the
// wrap is simply passing a full turn.
int32_t cineWrapAdd(int32_t a, int64_t b) { return int32_t(uint32_t(uint64_t(int64_t(a) + b) & 0xFFFFFFFFu)); }

// Rounds and saturates instead of wrapping, because converting an out-of-range double to an
// integer is undefined.
int32_t cineFix(double v) { return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX))); }

// A script may place a camera anywhere a 32-bit word reaches; the view and the listener get a
// position the world's arithmetic can negate and subtract (within +-32767 units).
constexpr int32_t kCineWorldLimit = 0x7FFF0000;

}  // namespace

void CineEvent::WriteFlags(std::string* out) const {
    if (!flags) return;
    out->append("\tFLAGS          ");
    if (flags & CINE_RENDER_LAST) out->append("RENDER_LAST");
    out->append("\n");
}

// ---- IMAGEFADE

void CineImageFade::Prepare() {
    // The fade gets the ticks left after the pause: duration 100 with a pause of 20 gives a step
    // of 1/80.
    const int64_t span = int64_t(duration) - pauseTicks;
    // A pause that fills the whole event leaves no time to fade: the picture jumps.
    step = span > 0 ? 1.0f / float(span) : 1.0f;
    // A second Prepare refreshes the step but keeps the picture, which would otherwise leak.
    if (picture) return;
    if (source == CINE_SOURCE_IMAGE) picture = cineFilePicture(file);
    if (!picture) picture = cineColourPicture(source == CINE_SOURCE_RGB ? colour : kCineMissingPicture);
}

// Fade-out and stay begin fully visible, and the pause holds this starting alpha.
void CineImageFade::Start() {
    countdown = pauseTicks;
    alpha = fadeType == CINE_FADEIN ? 0.0f : 1.0f;
}

// The pause uses up the first updates. With duration 100 and pause 20, 20 updates wait, 80 fade,
// and the clamp holds the value at the final tick.
void CineImageFade::Update() {
    if (countdown > 0) {
        --countdown;
        return;
    }
    if (fadeType == CINE_FADEIN) alpha = std::min(1.0f, alpha + step);
    else if (fadeType == CINE_FADEOUT) alpha = std::max(0.0f, alpha - step);
    else alpha = 1.0f;
}

void CineImageFade::Draw() {
    if (!picture) return;
    const CinePlayer& s = cine_State;
    const int32_t rect[4] = {s.frameLeft, s.frameTop, s.frameLeft + s.frameWidth, s.frameTop + s.frameHeight};
    // Twice 0x80 saturates: the picture's own colours, white staying white.
    const uint32_t rgb = ghw_CanModulate2x() ? 0x808080u : 0xFFFFFFu;
    ghw_ImageDraw(picture, rect, (cineAlphaByte(alpha) << 24) | rgb);
}

// Clearing the pointer lets the destructor follow an earlier Release without freeing twice, and
// lets a later Prepare load again.
void CineImageFade::Release() {
    if (picture) ghw_ImageFree(picture);
    picture = nullptr;
}

CineImageFade::~CineImageFade() { Release(); }

void CineImageFade::Write(std::string* out) const {
    cineBeginBlock(*this, "IMAGEFADE", out);
    cineAppend(out, "\tPAUSETICKS     %d\n", pauseTicks);
    cineAppend(out, "\tFADETYPE       %s\n", cineFadeName(fadeType));
    cineAppend(out, "\tFADESOURCE     %s\n", source == CINE_SOURCE_RGB ? "RGB" : "IMAGE");
    cineAppend(out, "\tFILENAME       \"%s\"\n", file.c_str());
    // Written as decimal red, green and blue; the top byte of the colour is not kept.
    cineAppend(out, "\tRGB            %d, %d, %d\n", int((colour >> 16) & 255), int((colour >> 8) & 255),
               int(colour & 255));
    out->append("END\n\n");
}

// ---- LETTERBOX

void CineLetterbox::Start() {
    // An event without length fades completely in its first Update.
    step = duration > 0 ? 1.0f / float(duration) : 1.0f;
    alpha = fadeType == CINE_FADEOUT ? 1.0f : 0.0f;
}

void CineLetterbox::Update() {
    alpha = fadeType == CINE_FADEOUT ? std::max(0.0f, alpha - step) : std::min(1.0f, alpha + step);
    cine_State.barAlpha = alpha;
    // While this is set, the overlay takes its opacity from barAlpha and ignores barsShown.
    cine_State.barsFading = 1;
}

// Hands over from the fading alpha to a steady state. barsShown outlives the event, so the bars
// stay up between a fade-in and a later fade-out.
void CineLetterbox::Finish() {
    cine_State.barsFading = 0;
    cine_State.barsShown = fadeType == CINE_FADEOUT ? 0 : 1;
}

void CineLetterbox::Write(std::string* out) const {
    cineBeginBlock(*this, "LETTERBOX", out);
    cineAppend(out, "\tFADETYPE       %s\n", fadeType == CINE_FADEOUT ? "FADEOUT" : "FADEIN");
    out->append("END\n\n");
}

// ---- EDITFADE

void CineEditFade::Start() {
    lastProgress = progress;
    loop_ScaleFrameTime(kCineEditSlow);
}

// Draw lays the second view over the active one with the blend as opacity. Swapping the roles
// halfway keeps the mix continuous: at progress 0.75 the end camera is the main view with the
// begin camera over it at 0.25. The second view, rendered into a small target, thus never weighs
// more than half.
void CineEditFade::Update() {
    CinePlayer& s = cine_State;
    if (progress < 0.5f) {
        s.activeCamera = beginCamera;
        s.secondCamera = endCamera;
        s.blend = progress;
    } else {
        s.activeCamera = endCamera;
        s.secondCamera = beginCamera;
        s.blend = 1.0f - progress;
        // Runs once, on the update that crosses the middle, because the two cameras have just
        // changed roles.
        if (lastProgress < 0.5f) cine_LookUpFovs();
    }
    s.secondViewOn = 1;
    lastProgress = progress;
}

void CineEditFade::Finish() {
    CinePlayer& s = cine_State;
    s.activeCamera = endCamera;
    s.secondViewOn = 0;
    loop_ScaleFrameTime(kCineEditRestore);
}

void CineEditFade::Write(std::string* out) const {
    cineBeginBlock(*this, "EDITFADE", out);
    cineAppend(out, "\tCINDEX_BEGIN   CAMERA%.1d\n", beginCamera);
    cineAppend(out, "\tCINDEX_END     CAMERA%.1d\n", endCamera);
    out->append("END\n\n");
}

// ---- TELETYPE

void CineTeletype::SetText(const std::string& id) {
    textId = id;
    text = cineLookUp(id, "!EMPTY_TTID");
    int32_t breaks = 0, others = 0;
    size_t cut = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        // The third break itself is kept and everything after it is dropped.
        if (text[i] == '\n' && ++breaks == 3) {
            cut = i + 1;
            break;
        }
    }
    text.resize(cut);
    breaks = 0;
    for (char c : text) {
        if (c == '\n') ++breaks;
        else if (c != '\r') ++others;
    }
    const int64_t need = kCineTextBaseTicks + int64_t(kCineBreakTicks) * breaks + int64_t(kCineTypeTicks) * others;
    // Only lengthens the event, so a longer scripted duration wins. Ten letters and one break need
    // 62 + 12 + 40 = 114 ticks.
    duration = int32_t(std::max<int64_t>(duration, need));
}

void CineTeletype::Prepare() { cine_Font(font, true); }

void CineTeletype::Start() {
    shown = 0;
    countdown = kCineTypeTicks;
}

void CineTeletype::Update() {
    if (countdown > 0) {
        --countdown;
        return;
    }
    if (shown < int32_t(text.size())) ++shown;
    // The check on shown keeps an empty text from being indexed at -1.
    countdown = shown > 0 && text[size_t(shown - 1)] == '\n' ? kCineBreakTicks : kCineTypeTicks;
}

void CineTeletype::Draw() {
    const CinePlayer& s = cine_State;
    const FontHandle* base = cine_Font(font, true);
    if (!base || !base->font) return;
    std::string part = text.substr(0, size_t(std::clamp<int32_t>(shown, 0, int32_t(text.size()))));
    // Bits 3 and 4 of the tick make the cursor blink: off for 8 ticks, then on for 24.
    if (s.tick & 0x18) part += "_";
    // Scales a copy, because the handle from cine_Font is used again for later draws.
    FontHandle scaled = *base;
    // 0.0015625 is 1/640, so a frame 1280 wide doubles the glyph size.
    const float scale = float(s.frameWidth) * 0.0015625f;
    scaled.xScale *= scale;
    scaled.yScale *= scale;
    font_DrawLeft(&scaled, cineScreenX(x), cineScreenY(y), part.c_str(), kCineTeletypeColour, 0);
}

void CineTeletype::Write(std::string* out) const {
    cineBeginBlock(*this, "TELETYPE", out);
    cineAppend(out, "\tTTID           %s\n", textId.c_str());
    // The precision pads with zeros: 32 is written as 032.
    cineAppend(out, "\tTEXT_POINT     %.3d %.3d\n", x, y);
    cineAppend(out, "\tFONTINDEX      %d\n", font);
    out->append("END\n\n");
}

// ---- CHAPTERMARKER

void CineChapterMarker::Write(std::string* out) const {
    cineBeginBlock(*this, "CHAPTERMARKER", out);
    out->append("END\n\n");
}

// ---- TEXTFADE

void CineTextFade::SetText(const std::string& id) {
    textId = id;
    text = cineLookUp(id, "!NO_TTID");
}

void CineTextFade::Prepare() {
    // Negative indices mean the shared fonts that Draw picks, so there is nothing to request for
    // them.
    if (font >= 0) cine_Font(font, false);
}

void CineTextFade::Start() {
    count = 0;
    alpha = 0;
}

// Fade-in is tested first and wins where the two overlap. With duration 100, fadeIn 10 and fadeOut
// 20, the first update gives 0.1, the alpha starts to fall after previous reaches 80, and it is 0
// when previous is 100.
void CineTextFade::Update() {
    const int32_t previous = count++;
    if (fadeIn > 0 && count < fadeIn) alpha = float(count) / float(fadeIn);
    else if (fadeOut > 0 && int64_t(duration) - previous <= fadeOut)
        alpha = float(int64_t(duration) - previous) / float(fadeOut);
    else alpha = 1.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void CineTextFade::Draw() {
    const FontHandle* handle = nullptr;
    // Maps -1 to shared[0] and -3 to shared[2].
    if (font >= -3 && font <= -1) handle = &font_State.shared[-font - 1];
    else handle = cine_Font(font, false);
    if (!handle || !handle->font || text.empty()) return;
    const CinePlayer& s = cine_State;
    const int32_t left = cineScreenX(x), top = cineScreenY(y);
    const int32_t right = left + int32_t(int64_t(s.frameWidth) * width / 1024);
    const int32_t bottom = top + int32_t(int64_t(s.frameHeight) * height / 768);
    // A zero-terminated copy, so the event's own text stays untouched by the drawing call.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    font_DrawWrapped(buffer.data(), handle, left, top, right, bottom, 0, (cineAlphaByte(alpha) << 24) | 0xFFFFFFu, 0);
}

void CineTextFade::Write(std::string* out) const {
    cineBeginBlock(*this, "TEXTFADE", out);
    cineAppend(out, "\tTTID           %s\n", textId.c_str());
    cineAppend(out, "\tTEXT_POINT     %.3d %.3d\n", x, y);
    cineAppend(out, "\tFONTINDEX      %d\n", font);
    cineAppend(out, "\tTEXT_DIMENSION %.3d %.3d\n", width, height);
    cineAppend(out, "\tFADEIN_TICKS   %d\n", fadeIn);
    cineAppend(out, "\tFADEOUT_TICKS  %d\n", fadeOut);
    out->append("END\n\n");
}

// ---- MOVECAMERA

float cine_CurveFactor(int32_t curveType, float p) {
    // Halfway, type 1 (slow start) gives about 0.29, type 2 (slow end) about 0.71, and type 3
    // (slow at both ends) 0.5, as does the linear default.
    const double q = std::clamp(double(p), 0.0, 1.0);
    switch (curveType) {
    case 1: return float(1 - std::cos(q * kCinePi / 2));
    case 2: return float(std::sin(q * kCinePi / 2));
    case 3: return float((std::cos(q * kCinePi + kCinePi) + 1) / 2);
    default: return float(q);
    }
}

// Position is resolved before the angles because the look-at mode aims from it. A link without its
// object leaves the fixed values in place.
CineCamera cine_LinkState(const CineCamera& fixed, const CineLinkState& link, int32_t tick) {
    CineCamera c = fixed;
    if (const DCB* o = link.positionObject; o && (link.positionMode == 1 || link.positionMode == 2)) {
        if (link.positionMode == 1) {
            // Mode 1 adds the offset along the world axes; mode 2 below turns it with the object.
            for (int i = 0; i < 3; ++i) c.pos[i] = cineWrapAdd(o->pos[i], link.offset[i]);
        } else {
            const int32_t angles[3] = {o->yaw, o->pitch, o->roll};
            // The first two offsets count against the object's axes: with its angles at 0, an
            // offset of 100, 50, 10 puts the camera at -100, -50, +10 from it.
            const double v[3] = {-double(link.offset[0]), -double(link.offset[1]), double(link.offset[2])};
            double turned[3];
            cineRotate(cineQuatOf(angles), v, turned);
            for (int i = 0; i < 3; ++i) c.pos[i] = cineFix(double(o->pos[i]) + turned[i]);
        }
    }
    const DCB* a = link.angleObject;
    if (link.angleMode == 1 && a) {
        const int32_t own[3] = {a->yaw, a->pitch, a->roll};
        for (int i = 0; i < 3; ++i) c.angles[i] = cineWrapAdd(own[i], link.amount[i]);
    } else if (link.angleMode == 2 && a) {
        const double dx = double(a->pos[0]) - c.pos[0], dy = double(a->pos[1]) - c.pos[1],
                     dz = double(a->pos[2]) - c.pos[2];
        // Camera angles run opposite to atan2, hence the subtraction; the amounts act as a bias on
        // the aim.
        c.angles[0] = cineWrapAdd(link.amount[0], -int64_t(cineAngle(std::atan2(dy, dx))));
        c.angles[1] = cineWrapAdd(link.amount[1], -int64_t(cineAngle(std::atan2(dz, std::hypot(dx, dy)))));
        c.angles[2] = link.amount[2];
    } else if (link.angleMode == 3) {
        WaveTable& wave = wave_Shared();
        const int64_t t = tick < 0 ? 0 : tick;
        for (int i = 0; i < 3; ++i) {
            // The 20000 step between axes keeps the three angles from swinging in unison.
            const int32_t w = wave.Sample(7, int32_t((t + 20000 * i) % 65535));
            // The sample swings around 32768: a sample of 49152 with an amount of 1000 adds 500 to
            // the base.
            c.angles[i] = cineWrapAdd(link.base[i], (int64_t(w) - 32768) * link.amount[i] / 32768);
        }
    }
    return c;
}

CineCamera cine_BlendCameras(const CineCamera& a, const CineCamera& b, float f) {
    CineCamera c{};
    // The difference is taken in double because two 32-bit positions can lie further apart than 32
    // bits hold.
    for (int i = 0; i < 3; ++i) c.pos[i] = cineFix(double(a.pos[i]) + (double(b.pos[i]) - double(a.pos[i])) * f);
    cineAnglesOf(cineSlerp(cineQuatOf(a.angles), cineQuatOf(b.angles), f), c.angles);
    return c;
}

// A start of -30 with duration 100 becomes start 0, duration 70 and skipped 30.
void cine_ShortenStart(CineMoveCamera* move) {
    if (move->start >= 0) return;
    move->skipped = int32_t(std::min<int64_t>(-int64_t(move->start), INT32_MAX));
    move->duration = int32_t(std::clamp<int64_t>(int64_t(move->start) + move->duration, 0, INT32_MAX));
    move->start = 0;
}

void CineMoveCamera::Update() {
    CinePlayer& s = cine_State;
    if (camera < 0 || camera >= kCineCameras) return;
    // The ticks cut off the front still count: the move goes on from where it would have been.
    const int64_t whole = int64_t(duration) + skipped;
    // With that example the move is at 0.3 on tick 0. A move without length goes straight to its
    // end.
    const float p = whole > 0 ? float(double(int64_t(s.tick) - start + skipped) / double(whole)) : 1.0f;
    // Both ends are worked out afresh at each tick, so they follow objects that move.
    const CineCamera from = cine_LinkState(begin, linkBegin, s.tick);
    const CineCamera to = cine_LinkState(end, linkEnd, s.tick);
    CineCamera pose = cine_BlendCameras(from, to, cine_CurveFactor(curveType, p));
    for (int32_t& v : pose.pos) v = std::clamp(v, -kCineWorldLimit, kCineWorldLimit);
    s.cameras[camera] = pose;
    // Tells cine_Render to prepare the terrain for this camera as well.
    s.cameraUsed[camera] = 1;
}

// ---- score lines

void CineCounterLine::Draw() {
    const FontHandle* handle = &font_State.shared[FONT_BOLD];
    if (!handle->font) return;
    const int32_t line = cineScreenY(y);
    font_DrawLeft(handle, cineScreenX(labelX), line, label.c_str(), 0xFFFFFFFFu, 0);
    // A negative value leaves the label alone on its line; a negative total drops the part after
    // the slash.
    if (value < 0) return;
    char number[48];
    if (total >= 0) std::snprintf(number, sizeof number, "%ld/%ld", long(value), long(total));
    else std::snprintf(number, sizeof number, "%ld", long(value));
    font_DrawRight(handle, cineScreenX(valueX), line, number, 0xFFFFFFFFu, 0);
}
