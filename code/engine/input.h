// Mouse, lock keys and game controllers in the forms game code reads.
//
// The mouse is a position, a button word, the movement of the frame (the cursor is held at a
// fixed point while a mission runs) and events passed to registered listeners. The lock keys
// are switched by the program and set back at shutdown. Of the attached game controllers one is
// selected and polled every frame into `input_State.joy`: six axes scaled to -1023..1023 with a dead
// band round the centre, two raw axes, and button and hat bits.
#pragma once

#include <cstdint>

struct PlatEvent;
struct PlatJoy;
struct PlatWindow;

// ---- Mouse

// Windows mouse message numbers, which the dispatcher and its listeners speak.
enum : uint32_t {
    MOUSEMSG_MOVE = 0x200,
    MOUSEMSG_LBUTTONDOWN = 0x201,
    MOUSEMSG_LBUTTONUP = 0x202,
    MOUSEMSG_LBUTTONDBLCLK = 0x203,
    MOUSEMSG_RBUTTONDOWN = 0x204,
    MOUSEMSG_RBUTTONUP = 0x205,
    MOUSEMSG_RBUTTONDBLCLK = 0x206,
    MOUSEMSG_MBUTTONDOWN = 0x207,
    MOUSEMSG_MBUTTONUP = 0x208,
    MOUSEMSG_MBUTTONDBLCLK = 0x209,
    MOUSEMSG_WHEEL = 0x20A,
    MOUSEMSG_NCLBUTTONDOWN = 0xA1,
    MOUSEMSG_NCLBUTTONUP = 0xA2,
    MOUSEMSG_NCRBUTTONDOWN = 0xA4,
    MOUSEMSG_NCRBUTTONUP = 0xA5,
    MOUSEMSG_NCMBUTTONDOWN = 0xA7,
    MOUSEMSG_NCMBUTTONUP = 0xA8,
};

// Listener event codes; any other message reaches the listeners as its own number.
enum : int {
    MOUSE_EV_MOVE = 1,
    MOUSE_EV_LDOWN = 2,
    MOUSE_EV_LUP = 4,
    MOUSE_EV_RDOWN = 8,
    MOUSE_EV_RUP = 16,
    MOUSE_EV_MDOWN = 32,
    MOUSE_EV_MUP = 64,
    MOUSE_EV_WHEEL_UP = 256,
    MOUSE_EV_WHEEL_DOWN = 512,
};

// A listener gets (event code, key-state word); the dispatcher ignores its result.
using MouseListener = int (*)(int event, uint32_t keyState);

struct MouseState {
    int32_t x, y;              // last position in client-area pixels
    uint32_t buttons;          // last key-state word (1 left, 2 right, 0x10 middle held)
    int32_t dx, dy;            // movement read by the last sys_ReadMouseMove
    int32_t wheel;             // rotation not yet turned into wheel events
    int32_t movedX, movedY;    // movement the window's motion events carried since the last read
    int32_t relative;          // the game holds the mouse (sys_HoldMouse): 1 in relative mode, 2
                               // by bringing the cursor back to the centre; 0 the menus have it
    MouseListener* listeners;  // from the main heap; empty slots hold none
    uint32_t listenerCount;
};

// A mouse message in the window procedure's terms.
struct MouseMessage {
    uint32_t keyState;  // wParam: key-state word; for the wheel, the rotation in the high 16 bits
    uint32_t position;  // lParam: x in the low 16 bits, y in the high 16 bits
    uint32_t message;
};
// The message a platform mouse event stands for; false when the event is not a mouse event.
bool sys_MouseMessage(const PlatEvent& ev, MouseMessage* out);

// Frees the listener table; with a listener, makes a new one-slot table holding it. Returns the
// table or none. Called with none when the window is destroyed.
MouseListener* sys_SetMouseHandler(MouseListener listener);
// With no listener and a valid slot number in *slot, empties that slot. Otherwise stores the
// listener in the first empty slot or a new one and writes the slot number to *slot when given.
void sys_AddMouseHandler(MouseListener listener, uint32_t* slot);
// Records the message's position (when valid) and key state and calls the listeners.
void sys_DispatchMouse(uint32_t keyState, uint32_t position, uint32_t message, int positionValid);
// Adds a mouse movement event's movement to what the next sys_ReadMouseMove counts; whoever takes
// the window's events (the message pump, the read itself) hands each on.
void input_NoteMouseMotion(const PlatEvent& ev);
// Puts the cursor at the centre of the main window's client area and takes that point as the
// position.
void sys_CenterCursor();
// Dispatches the pending mouse messages and keeps the movement since the last read in dx, dy:
// while the mouse is held in relative mode, the movement the messages carry, however far it went;
// otherwise the pointer's distance from the centre of the window's client area, where the cursor
// is brought back. Returns dy.
int32_t sys_ReadMouseMove();
// The game takes the mouse (hold 1: the pointer is hidden and every movement is counted whole,
// whatever the window's size) or gives it back to the menus (0: the normal pointer, at the
// window's centre). Where the window system has no relative mode, the cursor is brought back to
// the centre at each read instead.
void sys_HoldMouse(int32_t hold);
// Replaces the frame's movement (dx, dy) with what the game hands on: its share of a batch's
// movement, or nothing after the cursor was brought back.
void input_SetMouseMove(int32_t dx, int32_t dy);

// ---- Lock keys (virtual keys 20 Caps Lock, 144 Num Lock, 145 Scroll Lock)

enum : int { VK_LOCK_CAPS = 20, VK_LOCK_NUM = 144, VK_LOCK_SCROLL = 145 };

int input_IsCapsLockOn();
int input_IsNumLockOn();
int input_IsScrollLockOn();
void input_CapsLockOff();
void input_ScrollLockOff();
void input_SetNumLock(int state);
// Does nothing when the key already stands as wanted; otherwise switches it with a simulated
// press and release.
void input_SetLockKey(int key, int state);

// ---- Game controllers

enum : int { INPUT_KIND_DIRECT = 1, INPUT_KIND_MM = 2 };

enum : uint32_t {
    INPUT_CAP_USABLE = 0x01,
    INPUT_CAP_SLIDER = 0x02,  // slider 0, or the z axis of a multimedia joystick
    INPUT_CAP_RUDDER = 0x04,  // z rotation, or the r axis of a multimedia joystick
    INPUT_CAP_HAT0 = 0x08,    // hats 0..3: 0x08 << h
    INPUT_CAP_FFB = 0x80,
};

struct InputDevice {
    InputDevice* next;
    InputDevice* prev;
    int32_t kind;
    char* name;  // both names live in the same block, behind the record
    char* productName;
    uint8_t instanceId[16];
    uint8_t productId[16];
    int32_t joyNumber;  // multimedia joysticks: the 0-based number; -1 otherwise
    uint32_t caps;
    int32_t x, y;
    int32_t axis3;  // slider 0, or z of a multimedia joystick
    int32_t rx, ry;
    int32_t rz;  // rudder
    int32_t z, slider1;
    uint32_t hats[4];  // hundredths of degrees, 0xFFFF centred
    uint32_t buttons[4];
    PlatJoy* device;         // the opened controller; multimedia joysticks are the same devices
    int32_t centringOffset;  // multimedia joysticks: 0x8000 minus the r axis read at detection
};

// The selected controller as published to game code.
struct InputSelection {
    uint8_t usable, slider, rudder, hat[4], forceFeedback;
    char name[64];
    char productName[64];
    uint8_t instanceId[16];
    uint8_t productId[16];
    InputDevice* device;
};

enum : int { JOY_HAT_BIT0 = 128, JOY_BITS = 160, JOY_WORDS = JOY_BITS / 32 };

struct JoyState {
    // 0..5: x, y, axis 3, rudder, x rotation, y rotation scaled to -1023..1023 and kept as their
    // low 16 bits; 6, 7: z and slider 1, the low 16 bits of the device values sign-extended.
    int32_t axis[8];
    // Buttons 0..127, then for hat h the bits 128 + 4h (up), +1 (down), +2 (left), +3 (right).
    uint32_t current[JOY_WORDS];
    // Set by game code when it has acted on a button; a poll keeps those still held.
    uint32_t handled[JOY_WORDS];
};

// The window and instance are what the controller service of the original platform asked for;
// SDL controllers need neither. Always returns 0.
int input_InitDirectInput(void* instance, PlatWindow* window);
void input_ReleaseDirectInput();
// True between input_InitDirectInput and input_ReleaseDirectInput when the controller service
// came up (multimedia joysticks stand in for it otherwise).
bool input_HasDirectInput();
void input_EnumDevices();
InputDevice* input_CreateDevice(int kind, const char* name, const char* productName, const uint8_t instanceId[16],
                                const uint8_t productId[16], int joyNumber);
void input_FreeDevices();
InputDevice* input_FirstUsableDevice();
void input_SelectDevice(InputDevice* device);
void input_PollDevice(InputDevice* device);
void input_PollDevices();
// Sets the four hat bits from `base` on for a hat value in hundredths of degrees.
void input_SetPovBits(uint32_t value, int base);
// One device axis value (0..65535, centre 0x8000) scaled to -1023..1023 with the dead band.
int32_t input_ScaleAxis(int32_t value);

// The device list. New devices are linked at the head, so detection order runs from the tail.
struct InputDeviceList {
    InputDevice* head;
    InputDevice* tail;
    uint32_t count;
};

// What the module holds: the mouse, the selected controller, its polled state and the device list.
struct InputState {
    MouseState mouse;
    InputSelection selected;
    JoyState joy;
    InputDeviceList devices;
};
extern InputState input_State;
// The record back to its start values (all zero). The mouse listener table and the devices are
// the caller's to free first (sys_SetMouseHandler(nullptr), input_ReleaseDirectInput): the reset
// forgets them without freeing them.
void input_Reset();
// Marks the controller bit (0..JOY_BITS-1, JoyState's numbering) as acted on. True when it was not
// yet; false when it already was or the bit is outside the table.
bool input_TakeJoyPress(int32_t bit);
