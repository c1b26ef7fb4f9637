#include "character/session_values.h"

SessionValuesState sessionvalues_State;
FeSession& fe_Session = sessionvalues_State.session;

void sessionvalues_Reset() { sessionvalues_State = SessionValuesState{}; }
