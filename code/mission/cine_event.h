// The cinematic event classes. Every event is active from its start tick to start + duration,
// both included; the player calls Start at the first of these ticks, Update at each, Finish at the
// last, and Draw at every drawn frame in between. Prepare loads what the event draws (it may run
// twice: the second call keeps what the first made) and Release frees it.
#pragma once

#include <cstdint>
#include <string>

#include "mission/cine.h"

class GImage;

enum : int32_t {
    CINE_IMAGEFADE = 1,
    CINE_LETTERBOX = 2,
    CINE_EDITFADE = 4,
    CINE_TELETYPE = 5,
    CINE_CHAPTERMARKER = 6,
    CINE_TEXTFADE = 7,
    CINE_MOVEOBJECT = 8,  // a script block kind only: it stops the file
    CINE_MOVECAMERA = 10,
    CINE_COUNTERLINE = 11,
};
enum : uint32_t { CINE_RENDER_LAST = 1 };
enum : int32_t { CINE_FADEIN = 1, CINE_FADEOUT = 2, CINE_FADESTAY = 3 };
enum : int32_t { CINE_SOURCE_IMAGE = 0, CINE_SOURCE_RGB = 1 };

class CineEvent {
public:
    int32_t start = 0;
    int32_t duration = 0;
    float progress = 0;
    int32_t temporary = 0;
    uint32_t flags = 0;

    virtual ~CineEvent() = default;
    virtual void Prepare() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void Draw() {}
    virtual void Finish() {}
    virtual void Release() {}
    // Appends the event as a script block; nothing for the classes that are never written.
    virtual void Write(std::string*) const {}
    void Restart();
    virtual int32_t Kind() const = 0;
    // The FLAGS line when flags are set.
    void WriteFlags(std::string* out) const;
};

class CineImageFade : public CineEvent {
public:
    std::string file;
    int32_t fadeType = CINE_FADEIN, source = CINE_SOURCE_IMAGE;
    uint32_t colour = 0;
    int32_t pauseTicks = 0, countdown = 0;
    float step = 0, alpha = 0;
    GImage* picture = nullptr;
    int32_t Kind() const override { return CINE_IMAGEFADE; }
    void Prepare() override;
    void Start() override;
    void Update() override;
    void Draw() override;
    void Release() override;
    void Write(std::string* out) const override;
    ~CineImageFade() override;
};

class CineLetterbox : public CineEvent {
public:
    int32_t fadeType = CINE_FADEIN;
    float step = 0, alpha = 0;
    int32_t Kind() const override { return CINE_LETTERBOX; }
    void Start() override;
    void Update() override;
    void Finish() override;
    void Write(std::string* out) const override;
};

class CineEditFade : public CineEvent {
public:
    int32_t beginCamera = 0, endCamera = 0;
    float lastProgress = 0;
    int32_t Kind() const override { return CINE_EDITFADE; }
    void Start() override;
    void Update() override;
    void Draw() override;
    void Finish() override;
    void Write(std::string* out) const override;
};

class CineTeletype : public CineEvent {
public:
    std::string textId, text;
    int32_t font = 0, x = 0, y = 0;
    int32_t shown = 0, countdown = 0;
    // Looks the text up ("CineText"), cuts it after its third line break and sets the duration.
    void SetText(const std::string& id);
    int32_t Kind() const override { return CINE_TELETYPE; }
    void Prepare() override;
    void Start() override;
    void Update() override;
    void Draw() override;
    void Write(std::string* out) const override;
};

class CineChapterMarker : public CineEvent {
public:
    int32_t Kind() const override { return CINE_CHAPTERMARKER; }
    void Write(std::string* out) const override;
};

class CineTextFade : public CineEvent {
public:
    std::string textId, text;
    int32_t font = 0, x = 0, y = 0, width = 0, height = 0;
    int32_t fadeIn = 0, fadeOut = 0, count = 0;
    float alpha = 0;
    // The text of "CineText" by its id (the id itself when not found; "!NO_TTID" for none).
    void SetText(const std::string& id);
    int32_t Kind() const override { return CINE_TEXTFADE; }
    void Prepare() override;
    void Start() override;
    void Update() override;
    void Draw() override;
    void Write(std::string* out) const override;
};

class CineMoveCamera : public CineEvent {
public:
    int32_t camera = 1;
    CineCamera begin{}, end{};
    CineLinkState linkBegin, linkEnd;
    int32_t fov = kCineFov80, curveType = 0, curveParam = 0, skipped = 0;
    int32_t Kind() const override { return CINE_MOVECAMERA; }
    void Update() override;
};

class CineCounterLine : public CineEvent {
public:
    std::string label;
    int32_t value = 0, total = -1, labelX = 192, valueX = 692, y = 0;
    int32_t Kind() const override { return CINE_COUNTERLINE; }
    void Draw() override;
};

// The camera blend factor of a curve type at progress p.
float cine_CurveFactor(int32_t curveType, float p);
// One end of a camera move at a tick: the fixed state, or the object-relative one.
CineCamera cine_LinkState(const CineCamera& fixed, const CineLinkState& link, int32_t tick);
// Position blended per axis and orientation by spherical blend, by factor f.
CineCamera cine_BlendCameras(const CineCamera& a, const CineCamera& b, float f);
// The MOVECAMERA made from a script block: a start below 0 is cut off the front.
void cine_ShortenStart(CineMoveCamera* move);
