#pragma once

#include <string>

// Message boxes on the terminal: caption and text go to the environment's
// output, the answer comes from its input. The answers carry the system's
// button ids.
enum class MessageStyle { Ok, YesNo, RetryCancel };

enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerRetry = 4, kAnswerYes = 6, kAnswerNo = 7 };

// Asks until the answer is one of the buttons (y/n, r/c, also spelled out);
// the end of the input is No or Cancel.
int messageBox(const std::string& text, const std::string& caption, MessageStyle style);
