/*
 * Holds the session record and the face table; choosing a face copies its number and kind, not its
 * team.
 */
#include "character/session_values.h"

SessionValuesState sessionvalues_State;
// Bound to the member itself, so it stays valid when sessionvalues_Reset assigns over the state.
FeSession& fe_Session = sessionvalues_State.session;

void sessionvalues_Reset() { sessionvalues_State = SessionValuesState{}; }

namespace {
// Faces 3 and 4 wear the colours of the first and second team.
constexpr FaceEntry kFaces[kFaceCount] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 1}, {4, 0, 2}};
}  // namespace

const FaceEntry& sessionvalues_FaceEntry(int32_t index) { return kFaces[index >= 0 && index < kFaceCount ? index : 0]; }

void sessionvalues_SetFace(int32_t index) {
    const FaceEntry& f = sessionvalues_FaceEntry(index);
    fe_Session.face = f.face;
    fe_Session.faceKind = f.kind;
}
