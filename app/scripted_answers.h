// Unattended runs (end-to-end tests, demonstrations): with MORAVEL_ANSWERS set
// to a file, every message box is answered from its lines instead of being
// shown ("yes", "no", "ok", "cancel", "abort", "retry", "ignore" or the number;
// once the lines are used up, the box's default button answers; "wait" keeps
// the box open until the session ends, then the default answers). With
// MORAVEL_BOX_LOG set to a file, every box is appended to it as one line:
//   <caption>|<text with \n for line breaks>|<flags in hex>|<answer or "wait">
#pragma once

// Installs the responder when the environment asks for it; returns whether it did.
bool installScriptedAnswersFromEnvironment();
