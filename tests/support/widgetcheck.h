#pragma once
// Helpers for tests that drive real widgets offscreen.
#include <QString>
#include <QStringList>

#include <ostream>

class QWidget;

namespace testsupport {

// A quit asked for while no event loop ran (a start-up quit in a test) would
// end the next modal loop at once; one pass of the application's own loop
// takes it up.
void clearPendingQuit();

// Whether a font with Japanese glyphs is installed (the set-up installs
// one); without it every Japanese text would measure as missing glyphs.
bool hasJapaneseFont();

// The texts of the labels, buttons and check boxes below `root` (root
// included, hidden ones skipped) that their geometry cuts: narrower or
// lower than their size hint needs, or reaching outside their parent. Each
// entry reads "ObjectName: text". Lay the window out (show it) first.
QStringList cutTexts(QWidget* root);

} // namespace testsupport

// Texts read as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
