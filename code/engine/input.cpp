/*
 * Turns window mouse events and controller readings into the shared input_State. Mouse events are
 * packed into messages, unpacked by sys_DispatchMouse and handed to a table of listeners, while
 * sys_ReadMouseMove drains the queue and stores the movement since its last call. Controllers are
 * kept in a linked list that input_EnumDevices rebuilds; input_SelectDevice picks one, and
 * input_PollDevices reads it into button bits and scaled axes. input_InitDirectInput has to run
 * before polling yields anything, and freeing the devices also releases force feedback and clears
 * the selection.
 */
#include "engine/input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/bytes.h"
#include "engine/ffb.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "platform/joy.h"
#include "platform/window.h"

InputState input_State;

void input_Reset() { input_State = InputState{}; }

bool input_TakeJoyPress(int32_t bit) {
    if (bit < 0 || bit >= JOY_BITS) return false;
    // Bit 37, for example, is bit 5 of word 1. The latch makes a held button count once: the first
    // call returns true, later ones false until input_PollDevices sees the button released.
    // Whether the button is down is not tested here, so the caller has to know that already.
    uint32_t& latch = input_State.joy.handled[bit >> 5];
    if (latch & (1u << (bit & 31))) return false;
    latch |= 1u << (bit & 31);
    return true;
}

void input_SetMouseMove(int32_t dx, int32_t dy) {
    input_State.mouse.dx = dx;
    input_State.mouse.dy = dy;
}

// ======== Mouse

static int mouseEventCode(uint32_t message) {
    switch (message) {
    case MOUSEMSG_MOVE: return MOUSE_EV_MOVE;
    case MOUSEMSG_LBUTTONDOWN:
    case MOUSEMSG_NCLBUTTONDOWN: return MOUSE_EV_LDOWN;
    case MOUSEMSG_LBUTTONUP:
    case MOUSEMSG_NCLBUTTONUP: return MOUSE_EV_LUP;
    case MOUSEMSG_RBUTTONDOWN:
    case MOUSEMSG_NCRBUTTONDOWN: return MOUSE_EV_RDOWN;
    case MOUSEMSG_RBUTTONUP:
    case MOUSEMSG_NCRBUTTONUP: return MOUSE_EV_RUP;
    case MOUSEMSG_MBUTTONDOWN:
    case MOUSEMSG_NCMBUTTONDOWN: return MOUSE_EV_MDOWN;
    case MOUSEMSG_MBUTTONUP:
    case MOUSEMSG_NCMBUTTONUP: return MOUSE_EV_MUP;
    default: return static_cast<int>(message);
    }
}

static uint32_t packPosition(int x, int y) {
    // Each coordinate is cut to 16 bits first, so a negative x cannot spill into y: (-1, 2) packs
    // to 0x0002FFFF, and sys_DispatchMouse sign-extends both halves back to -1 and 2.
    return static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// Button events as messages: {down, up} for the left, middle and right button. The window class
// asks for no double clicks, so every click is a plain down.
static const uint32_t kButtonMessages[3][2] = {
    {MOUSEMSG_LBUTTONDOWN, MOUSEMSG_LBUTTONUP},
    {MOUSEMSG_MBUTTONDOWN, MOUSEMSG_MBUTTONUP},
    {MOUSEMSG_RBUTTONDOWN, MOUSEMSG_RBUTTONUP},
};

bool sys_MouseMessage(const PlatEvent& ev, MouseMessage* out) {
    out->keyState = ev.keyState;
    out->position = packPosition(ev.x, ev.y);
    switch (ev.type) {
    case PLAT_EV_MOUSEMOVE: out->message = MOUSEMSG_MOVE; return true;
    case PLAT_EV_MOUSEDOWN:
    case PLAT_EV_MOUSEUP:
        if (ev.button < 1 || ev.button > 3) return false;
        out->message = kButtonMessages[ev.button - 1][ev.type == PLAT_EV_MOUSEUP ? 1 : 0];
        return true;
    case PLAT_EV_WHEEL:
        // The rotation goes into the high word as a signed 16-bit value, where dispatchWheel takes
        // it out again: -120 is stored as 0xFF88.
        out->keyState = (static_cast<uint32_t>(static_cast<uint16_t>(ev.wheel)) << 16) | (ev.keyState & 0xFFFF);
        out->message = MOUSEMSG_WHEEL;
        return true;
    default: return false;
    }
}

// Replaces the whole table with a single listener, so slot numbers given out by
// sys_AddMouseHandler no longer hold. A null listener, or a failed allocation, leaves no listeners
// at all.
MouseListener* sys_SetMouseHandler(MouseListener listener) {
    if (input_State.mouse.listeners) mem_Free(input_State.mouse.listeners);
    input_State.mouse.listeners = nullptr;
    input_State.mouse.listenerCount = 0;
    if (!listener) return nullptr;
    auto* table = static_cast<MouseListener*>(mem_AllocNamed(sizeof(MouseListener), 0, 0, "mouse listeners"));
    if (!table) return nullptr;
    table[0] = listener;
    input_State.mouse.listeners = table;
    input_State.mouse.listenerCount = 1;
    return table;
}

void sys_AddMouseHandler(MouseListener listener, uint32_t* slot) {
    if (!listener) {
        // Removal only empties the slot. The table never shrinks here, which keeps the other
        // listeners' slot numbers valid, and the hole is reused by the next listener added.
        if (slot && *slot < input_State.mouse.listenerCount) input_State.mouse.listeners[*slot] = nullptr;
        return;
    }
    uint32_t i = 0;
    while (i < input_State.mouse.listenerCount && input_State.mouse.listeners[i]) i++;
    if (i == input_State.mouse.listenerCount) {
        size_t bytes = (size_t{i} + 1) * sizeof(MouseListener);
        void* grown = input_State.mouse.listeners ? mem_Realloc(input_State.mouse.listeners, bytes)
                                                  : mem_AllocNamed(bytes, 0, 0, "mouse listeners");
        if (!grown) return;  // the table keeps its slots
        input_State.mouse.listeners = static_cast<MouseListener*>(grown);
        input_State.mouse.listenerCount = i + 1;
    }
    input_State.mouse.listeners[i] = listener;
    if (slot) *slot = i;
}

// Wheel rotation is gathered until it makes whole notches of 120; each notch is one event.
static void dispatchWheel(MouseListener listener, uint32_t keyState) {
    // The remainder carries over between calls: three turns of 50 make 150, which sends one
    // wheel-up event and keeps 30. A turn of -240 from zero sends two wheel-down events.
    input_State.mouse.wheel += static_cast<int16_t>(keyState >> 16);
    while (input_State.mouse.wheel >= 120) {
        input_State.mouse.wheel -= 120;
        listener(MOUSE_EV_WHEEL_UP, keyState);
    }
    while (input_State.mouse.wheel <= -120) {
        input_State.mouse.wheel += 120;
        listener(MOUSE_EV_WHEEL_DOWN, keyState);
    }
}

void sys_DispatchMouse(uint32_t keyState, uint32_t position, uint32_t message, int positionValid) {
    if (positionValid) {
        input_State.mouse.x = static_cast<int16_t>(position & 0xFFFF);
        input_State.mouse.y = static_cast<int32_t>(position) >> 16;
    }
    input_State.mouse.buttons = keyState;
    int event = mouseEventCode(message);
    // Listeners may add or remove listeners, so the table is read afresh for every slot.
    for (uint32_t i = 0; i < input_State.mouse.listenerCount; i++) {
        MouseListener listener = input_State.mouse.listeners[i];
        if (!listener) continue;
        // The wheel remainder is shared, so passing the same rotation to a second listener would
        // add it twice.
        if (message == MOUSEMSG_WHEEL) {
            dispatchWheel(listener, keyState);  // the first listener alone gets wheel events
            return;
        }
        listener(event, keyState);
    }
}

void input_NoteMouseMotion(const PlatEvent& ev) {
    if (ev.type != PLAT_EV_MOUSEMOVE) return;
    // Summed over several events, because a frame may bring more than one; sys_ReadMouseMove takes
    // the sums and zeroes them.
    input_State.mouse.movedX += ev.dx;
    input_State.mouse.movedY += ev.dy;
}

void sys_CenterCursor() {
    int w = 0, h = 0;
    plat_WindowClientSize(sys_State.window, &w, &h);
    input_State.mouse.x = w / 2;
    input_State.mouse.y = h / 2;
    // A pointer held in relative mode is hidden and counts only movement: it is not moved.
    if (input_State.mouse.relative != 1)
        plat_WindowWarpMouse(sys_State.window, input_State.mouse.x, input_State.mouse.y);
}

// Returns the vertical movement and leaves both parts in mouse.dx and mouse.dy. In relative mode
// they are the summed motion. Otherwise they are the pointer's distance from the window centre, to
// which it is then moved back: in an 800 by 600 window a pointer at (410, 295) gives 10 and -5.
int32_t sys_ReadMouseMove() {
    PlatEvent ev;
    MouseMessage m;
    while (plat_PollMouseEvent(&ev)) {
        input_NoteMouseMotion(ev);
        if (sys_MouseMessage(ev, &m)) sys_DispatchMouse(m.keyState, m.position, m.message, 1);
    }
    const int32_t dx = input_State.mouse.movedX, dy = input_State.mouse.movedY;
    input_State.mouse.movedX = input_State.mouse.movedY = 0;
    if (input_State.mouse.relative == 1) {
        input_State.mouse.dx = dx;
        input_State.mouse.dy = dy;
        return dy;
    }
    int w = 0, h = 0;
    plat_WindowClientSize(sys_State.window, &w, &h);
    const int32_t cx = w / 2, cy = h / 2;
    plat_WindowWarpMouse(sys_State.window, cx, cy);
    input_State.mouse.dx = input_State.mouse.x - cx;
    input_State.mouse.dy = input_State.mouse.y - cy;
    // The stored position follows the warp, so a next call that finds no new events measures zero
    // instead of the same distance again.
    input_State.mouse.x = cx;
    input_State.mouse.y = cy;
    return input_State.mouse.dy;
}

void sys_HoldMouse(int32_t hold) {
    // The field holds 0 for a free pointer, 1 for relative mode and 2 for a held pointer where
    // relative mode was refused and movement is measured from the centre. Repeated calls with the
    // same wish do nothing.
    if ((input_State.mouse.relative != 0) == (hold != 0)) return;
    if (!hold) {
        if (input_State.mouse.relative == 1) plat_WindowRelativeMouse(sys_State.window, false);
        // Must come before sys_CenterCursor, which does not move the pointer while this is 1.
        input_State.mouse.relative = 0;
        sys_CenterCursor();
        return;
    }
    input_State.mouse.relative = plat_WindowRelativeMouse(sys_State.window, true) ? 1 : 2;
    // What the pointer did before the game took it (a warp among it) is no turn: its messages are
    // dispatched, its movement dropped.
    sys_ReadMouseMove();
    input_SetMouseMove(0, 0);
}

// ======== Lock keys

int input_IsCapsLockOn() { return plat_LockKeyOn(VK_LOCK_CAPS) ? 1 : 0; }
int input_IsNumLockOn() { return plat_LockKeyOn(VK_LOCK_NUM) ? 1 : 0; }
int input_IsScrollLockOn() { return plat_LockKeyOn(VK_LOCK_SCROLL) ? 1 : 0; }
void input_CapsLockOff() { input_SetLockKey(VK_LOCK_CAPS, 0); }
void input_ScrollLockOff() { input_SetLockKey(VK_LOCK_SCROLL, 0); }
void input_SetNumLock(int state) { input_SetLockKey(VK_LOCK_NUM, state); }

void input_SetLockKey(int key, int state) {
    if (plat_LockKeyOn(key) == (state != 0)) return;
    plat_SetLockKey(key, state != 0);
}

// ======== Game controllers

static bool g_initialised = false;
static bool g_direct = false;  // the controller service is up (else multimedia joysticks)

static void resetDeviceValues(InputDevice* d) {
    d->x = d->y = d->rx = d->ry = d->rz = d->z = d->slider1 = 0;
    d->axis3 = 1023;
    std::fill(std::begin(d->hats), std::end(d->hats), PLAT_HAT_CENTRED);
    std::fill(std::begin(d->buttons), std::end(d->buttons), 0u);
}

// Neither argument is used, and the result is 0 even when the service does not start; the devices
// are then listed as multimedia joysticks. A second call releases the first setup. g_direct has to
// be set before the enumeration, which chooses the device kind by it.
int input_InitDirectInput(void*, PlatWindow*) {
    if (g_initialised) input_ReleaseDirectInput();
    input_SelectDevice(nullptr);
    input_State.joy = JoyState{};
    g_direct = plat_Joy().start();
    input_EnumDevices();
    input_SelectDevice(input_FirstUsableDevice());
    g_initialised = true;
    return 0;
}

void input_ReleaseDirectInput() {
    if (!g_initialised) return;
    // The devices go before the service stops, because closing each one still calls into it.
    input_FreeDevices();
    if (g_direct) plat_Joy().stop();
    g_direct = false;
    g_initialised = false;
}

bool input_HasDirectInput() { return g_direct; }

static void unlinkDevice(InputDevice* d) {
    (d->prev ? d->prev->next : input_State.devices.head) = d->next;
    (d->next ? d->next->prev : input_State.devices.tail) = d->prev;
    input_State.devices.count--;
}

static void destroyDevice(InputDevice* d) {
    unlinkDevice(d);
    if (d->device) {
        plat_Joy().unacquire(d->device);
        plat_Joy().close(d->device);
    }
    // The two names lie in the same block as the record, so this frees them as well.
    std::free(d);
}

// Multimedia joysticks are the same devices, addressed by their number.
static PlatJoy* openByNumber(int number) {
    PlatJoyInfo info;
    return plat_Joy().describe(number, &info) ? plat_Joy().open(info.instanceId) : nullptr;
}

void input_EnumDevices() {
    input_FreeDevices();
    int n = plat_Joy().count();
    for (int i = 0; i < n; i++) {
        if (g_direct) {
            PlatJoyInfo info;
            if (plat_Joy().describe(i, &info))
                input_CreateDevice(INPUT_KIND_DIRECT, info.name, info.product, info.instanceId, info.productId, -1);
            continue;
        }
        char name[24];
        str_Format(name, sizeof name, "#%ld", static_cast<long>(i) + 1);
        uint8_t id[16] = {};
        put_u32le(id, static_cast<uint32_t>(i));
        InputDevice* d = input_CreateDevice(INPUT_KIND_MM, name, name, id, id, i);
        // A multimedia joystick that does not answer is dropped at once, while a direct device
        // that opened but is not attached stays listed without the usable flag.
        if (d && !(d->caps & INPUT_CAP_USABLE)) destroyDevice(d);
    }
}

static void readDirectCaps(InputDevice* d) {
    PlatJoyCaps caps;
    if (!plat_Joy().caps(d->device, &caps) || !caps.attached) return;  // listed, not usable
    d->caps = INPUT_CAP_USABLE;
    if (caps.axisMask & (1u << PLAT_AXIS_SLIDER0)) d->caps |= INPUT_CAP_SLIDER;
    if (caps.axisMask & (1u << PLAT_AXIS_RZ)) d->caps |= INPUT_CAP_RUDDER;
    for (int h = 0; h < std::min(caps.hats, PLAT_JOY_HATS); h++) d->caps |= INPUT_CAP_HAT0 << h;
    if (caps.forceFeedback) d->caps |= INPUT_CAP_FFB;
}

static void readMultimediaCaps(InputDevice* d) {
    d->device = openByNumber(d->joyNumber);
    PlatJoyCaps caps;
    if (!d->device || !plat_Joy().caps(d->device, &caps)) return;
    d->caps = INPUT_CAP_USABLE;
    if (caps.axisMask & (1u << PLAT_AXIS_Z)) d->caps |= INPUT_CAP_SLIDER;
    if (caps.axisMask & (1u << PLAT_AXIS_RZ)) d->caps |= INPUT_CAP_RUDDER;
    if (caps.hats > 0) d->caps |= INPUT_CAP_HAT0;
    // The capabilities are set first, since the poll reads the rudder only when its flag is there.
    // The offset is still 0, so rz is the raw position: a rudder resting at 33000 gives an offset
    // of -232, and later readings of 33000 come out as 0x8000.
    input_PollDevice(d);
    d->centringOffset = 0x8000 - d->rz;
}

InputDevice* input_CreateDevice(int kind, const char* name, const char* productName, const uint8_t instanceId[16],
                                const uint8_t productId[16], int joyNumber) {
    if (kind != INPUT_KIND_DIRECT && kind != INPUT_KIND_MM) return nullptr;
    if (!name || !productName || !instanceId || !productId) return nullptr;
    PlatJoy* device = nullptr;
    if (kind == INPUT_KIND_DIRECT) {
        if (!g_direct || !(device = plat_Joy().open(instanceId))) return nullptr;
    }
    size_t nameLen = std::strlen(name) + 1, productLen = std::strlen(productName) + 1;
    // One zeroed block holds the record and both names behind it. The zeros also matter as start
    // values for the links, the capabilities and the centring offset.
    auto* d = static_cast<InputDevice*>(std::calloc(1, sizeof(InputDevice) + nameLen + productLen));
    if (!d) {
        if (device) plat_Joy().close(device);
        return nullptr;
    }
    d->name = reinterpret_cast<char*>(d + 1);
    d->productName = d->name + nameLen;
    std::memcpy(d->name, name, nameLen);
    std::memcpy(d->productName, productName, productLen);
    std::memcpy(d->instanceId, instanceId, 16);
    std::memcpy(d->productId, productId, 16);
    d->kind = kind;
    d->joyNumber = kind == INPUT_KIND_DIRECT ? -1 : joyNumber;
    d->device = device;
    resetDeviceValues(d);
    d->next = input_State.devices.head;
    (input_State.devices.head ? input_State.devices.head->prev : input_State.devices.tail) = d;
    input_State.devices.head = d;
    input_State.devices.count++;
    if (kind == INPUT_KIND_DIRECT) readDirectCaps(d);
    else readMultimediaCaps(d);
    return d;
}

// Force feedback lives on these devices, so it goes first.
void input_FreeDevices() {
    ffb_Release();
    // The selection points into the list, so it is cleared before the devices are freed.
    input_SelectDevice(nullptr);
    while (input_State.devices.head) destroyDevice(input_State.devices.head);
}

InputDevice* input_FirstUsableDevice() {
    // New devices are put in at the head, so walking from the tail tries them in the order they
    // were found. Without a usable one the oldest is returned, or null for an empty list.
    for (InputDevice* d = input_State.devices.tail; d; d = d->prev)
        if (d->caps & INPUT_CAP_USABLE) return d;
    return input_State.devices.tail;
}

void input_SelectDevice(InputDevice* device) {
    // The flags and names are copies taken now; a later poll that changes the device's
    // capabilities does not alter them.
    input_State.selected = InputSelection{};
    if (!device) return;
    uint32_t c = device->caps;
    input_State.selected.usable = (c & INPUT_CAP_USABLE) != 0;
    input_State.selected.slider = (c & INPUT_CAP_SLIDER) != 0;
    input_State.selected.rudder = (c & INPUT_CAP_RUDDER) != 0;
    for (int h = 0; h < 4; h++) input_State.selected.hat[h] = (c & (INPUT_CAP_HAT0 << h)) != 0;
    input_State.selected.forceFeedback = (c & INPUT_CAP_FFB) != 0;
    str_Copy(input_State.selected.name, sizeof input_State.selected.name, device->name);
    str_Copy(input_State.selected.productName, sizeof input_State.selected.productName, device->productName);
    std::memcpy(input_State.selected.instanceId, device->instanceId, 16);
    std::memcpy(input_State.selected.productId, device->productId, 16);
    input_State.selected.device = device;
}

static void setButtons(InputDevice* d, const PlatJoyReading& r, int count) {
    // Bits are only set here, never cleared, so the device must have been reset before the
    // reading.
    for (int i = 0; i < count; i++)
        if (r.button[i]) d->buttons[i / 32] |= 1u << (i % 32);
}

static bool pollDirect(InputDevice* d) {
    if (!(d->caps & INPUT_CAP_USABLE) || !d->device) return false;
    PlatJoyReading r;
    if (!plat_Joy().acquire(d->device) || !plat_Joy().read(d->device, &r)) return false;
    setButtons(d, r, PLAT_JOY_BUTTONS);
    for (int h = 0; h < 4; h++)
        if (d->caps & (INPUT_CAP_HAT0 << h)) d->hats[h] = r.hat[h];
    d->x = r.axis[PLAT_AXIS_X];
    d->y = r.axis[PLAT_AXIS_Y];
    d->z = r.axis[PLAT_AXIS_Z];
    d->rx = r.axis[PLAT_AXIS_RX];
    d->ry = r.axis[PLAT_AXIS_RY];
    d->rz = r.axis[PLAT_AXIS_RZ];
    d->axis3 = r.axis[PLAT_AXIS_SLIDER0];
    d->slider1 = r.axis[PLAT_AXIS_SLIDER1];
    return true;
}

// Multimedia joysticks: 16 buttons, x, y, z, the rudder and one hat. Positions run 0..65535
// with the centre at 0x8000, and the rudder is re-centred on where it stood at detection.
static bool pollMultimedia(InputDevice* d) {
    PlatJoyReading r;
    if (!d->device || !plat_Joy().read(d->device, &r)) {
        // The flag follows each reading, so a joystick that answers again later becomes usable
        // again.
        d->caps &= ~INPUT_CAP_USABLE;
        return false;
    }
    d->caps |= INPUT_CAP_USABLE;
    setButtons(d, r, 16);
    d->x = r.axis[PLAT_AXIS_X] & 0xFFFF;
    d->y = r.axis[PLAT_AXIS_Y] & 0xFFFF;
    if (d->caps & INPUT_CAP_SLIDER) d->axis3 = r.axis[PLAT_AXIS_Z] & 0xFFFF;
    if (d->caps & INPUT_CAP_RUDDER) d->rz = std::clamp(d->centringOffset + (r.axis[PLAT_AXIS_RZ] & 0xFFFF), 0, 0xFFFF);
    if (d->caps & INPUT_CAP_HAT0) d->hats[0] = r.hat[0] & 0xFFFF;
    return true;
}

// True when the device was read; otherwise it holds the reset values.
static bool pollDevice(InputDevice* device) {
    resetDeviceValues(device);
    return device->kind == INPUT_KIND_DIRECT ? pollDirect(device) : pollMultimedia(device);
}

void input_PollDevice(InputDevice* device) {
    if (device) pollDevice(device);
}

// Sets four bits from base on, in the order up, down, left, right, and clears those that do not
// apply. The first sector whose limit is not below the value wins: 4500 passes 2200 and stops at
// 6800, giving up and right. Up appears at both ends because the circle closes there.
void input_SetPovBits(uint32_t value, int base) {
    enum : uint8_t { UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8 };
    struct Sector {
        uint32_t upTo;
        uint8_t bits;
    };
    static const Sector kSectors[] = {
        {2200, UP},           {6800, UP | RIGHT}, {11200, RIGHT},     {15000, DOWN | RIGHT}, {20200, DOWN},
        {24800, DOWN | LEFT}, {29200, LEFT},      {33800, UP | LEFT}, {0xFFFFFFFF, UP},
    };
    if (base < 0 || base + 4 > JOY_BITS) return;
    uint8_t bits = 0;
    // Low 16 bits of all ones mean a centred hat, which clears the four bits.
    if ((value & 0xFFFF) != 0xFFFF)
        bits = std::find_if(std::begin(kSectors), std::end(kSectors), [&](const Sector& s) {
                   return value <= s.upTo;
               })->bits;
    for (int i = 0; i < 4; i++) {
        uint32_t mask = 1u << ((base + i) % 32);
        uint32_t& word = input_State.joy.current[(base + i) / 32];
        word = (bits & (1u << i)) ? word | mask : word & ~mask;
    }
}

int32_t input_ScaleAxis(int32_t value) {
    // Offsets up to 0x800 from the centre give 0, so a resting stick does not drift. The rest is
    // scaled by 2182/65536 and rounded: 65535 leaves 30719 and gives 1023. Input 0 gives -1023,
    // returned as its low 16 bits, 0xFC01, so a reader must sign-extend it.
    int64_t d = int64_t{value} - 0x8000;
    if (d < 0) d = (std::min<int64_t>(d + 0x800, 0) * 2182 + 0x8000) >> 16;
    else if (d > 0) d = (std::max<int64_t>(d - 0x800, 0) * 2182 + 0x8000) >> 16;
    return static_cast<int32_t>(d & 0xFFFF);
}

// A device that could not be read reads as centred with nothing pressed: its reset values
// would scale to a stick held hard over.
void input_PollDevices() {
    InputDevice* d = input_State.selected.device;
    if (!d || !pollDevice(d) || !(d->caps & INPUT_CAP_USABLE)) {
        input_State.joy = JoyState{};
        return;
    }
    std::copy(std::begin(d->buttons), std::end(d->buttons), input_State.joy.current);
    // Comes before the hats are written, so nothing in this word survives from the poll before.
    input_State.joy.current[JOY_WORDS - 1] = 0;
    for (int h = 0; h < 4; h++)
        if (d->caps & (INPUT_CAP_HAT0 << h)) input_SetPovBits(d->hats[h], JOY_HAT_BIT0 + 4 * h);
    const int32_t scaled[6] = {d->x, d->y, d->axis3, d->rz, d->rx, d->ry};
    for (int i = 0; i < 6; i++) input_State.joy.axis[i] = input_ScaleAxis(scaled[i]);
    // The last two axes skip the scaling and dead zone; they are just read as signed 16-bit
    // values, so 0x8000 becomes -32768.
    input_State.joy.axis[6] = static_cast<int16_t>(d->z & 0xFFFF);
    input_State.joy.axis[7] = static_cast<int16_t>(d->slider1 & 0xFFFF);
    // Releases the latches of buttons that are up, which lets input_TakeJoyPress report their next
    // press. It runs after the hats are in, so hat directions are released the same way.
    for (int w = 0; w < JOY_WORDS; w++) input_State.joy.handled[w] &= input_State.joy.current[w];
}
