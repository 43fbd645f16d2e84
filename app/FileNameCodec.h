#pragma once

class QString;
class QTextCodec;

namespace lustrane {

// A file name on Linux is bytes; Qt turns it into text through the locale
// codec, and plain UTF-8 turns a byte that is not UTF-8 into U+FFFD, so the
// name no longer opens. This codec is UTF-8 that keeps such bytes: each one
// becomes the lone surrogate U+DC80..U+DCFF and goes back to the same byte.
// Valid UTF-8 converts exactly as before.
QTextCodec* escapingUtf8Codec();

// Makes it the locale codec when the locale's own is UTF-8 (or plain ASCII),
// so that arguments, folder listings and every open, rename and remove go
// by the file system's own bytes. Call before the application reads its
// arguments. Returns whether it was installed.
bool installFileNameCodec();

// A file's name or path as the window shows it: each byte kept above (and any
// other lone surrogate) as U+FFFD, as the title bar, the preview and the
// strip would otherwise each show it their own way.
QString fileNameForDisplay(const QString& name);

} // namespace lustrane
