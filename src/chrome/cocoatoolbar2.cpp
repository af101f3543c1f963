/*
 * Attaches a toolbar to a window and records that window in a class-wide registry. The constructor
 * builds the native toolbar with the window's handler on the toolbar's own target, and one shared
 * delegate whose static methods list the allowed identifiers and build the single convert item as
 * a segmented control. The counter gWinCount and the number-to-window map are shared by all
 * instances. SetToolbar runs before addWinHandle, so while a toolbar is being built the counter
 * still holds the number its window is about to receive.
 */
#include "chrome/cocoatoolbar2.h"

#include <QMainWindow>

namespace chrome {

namespace {

constexpr const char* kSaveItemIdentifier = "My Save Toolbar Item";

int64_t gWinCount = 0;

// Built on the first call, so registration from any constructor finds the map ready whatever the
// static initialisation order. QPointer turns an entry null once its window is destroyed.
std::map<int64_t, QPointer<QMainWindow>>& winInst() {
    static std::map<int64_t, QPointer<QMainWindow>> inst;
    return inst;
}

} // namespace

CocoaToolBar2::CocoaToolBar2(QMainWindow* window, ActionDelegate handler) : handler_(std::move(handler)) {
    SetToolbar(window);
    // Runs even when SetToolbar returned early on a null window, so a null entry still uses up a
    // number.
    addWinHandle(window);
}

void CocoaToolBar2::SetToolbar(QMainWindow* window) {
    if (!window) return;
    auto* toolbar = new NativeToolbar(QString::fromLatin1(ToolbarIdentifier));
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    toolbar->setDisplayMode(kDisplayModeIconAndLabel);
    toolbar->target()->setActionHandler(handler_);
    toolbar->setDelegate(makeDelegate());
    setToolbar(window, toolbar);
}

void CocoaToolBar2::addWinHandle(QMainWindow* window) {
    // operator[] replaces any window already stored under the number; that happens only after
    // setWinCount has lowered the count.
    winInst()[gWinCount] = window;
    ++gWinCount;
}

QString CocoaToolBar2::SaveToolbarItemIdentifier() { return QString::fromLatin1(kSaveItemIdentifier); }
int64_t CocoaToolBar2::WinCount() { return gWinCount; }
void CocoaToolBar2::setWinCount(int64_t count) { gWinCount = count; }
const std::map<int64_t, QPointer<QMainWindow>>& CocoaToolBar2::WinInst() { return winInst(); }

ToolbarDelegate* CocoaToolBar2::makeDelegate() {
    // One delegate serves every toolbar of this kind; the per-window handler lives on each
    // toolbar's target instead.
    static KindDelegate<CocoaToolBar2> delegate;
    return &delegate;
}

std::unique_ptr<ToolbarItem> CocoaToolBar2::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(
    NativeToolbar* toolbar, const QString& identifier, bool /*willBeInserted*/) {
    if (identifier != SaveToolbarItemIdentifier()) return nullptr;
    const QString label = QString::fromUtf8(kLabel);
    const QString image = QString::fromLatin1(kImageName);
    return setToolItemSCbutton(toolbar ? toolbar->target() : nullptr, identifier, label, label,
                               QString::fromUtf8(kToolTip), image, image, QStringLiteral("png"), int(gWinCount));
}

QStringList CocoaToolBar2::toolbarAllowedItemIdentifiers(NativeToolbar*) {
    return {SaveToolbarItemIdentifier(), QString::fromLatin1(kToolbarSpaceItemIdentifier),
            QString::fromLatin1(kToolbarFlexibleSpaceItemIdentifier)};
}

QStringList CocoaToolBar2::toolbarDefaultItemIdentifiers(NativeToolbar*) { return {SaveToolbarItemIdentifier()}; }

std::unique_ptr<ToolbarItem> CocoaToolBar2::setToolItemSCbutton(ToolbarTarget* target, const QString& identifier,
                                                                const QString& label, const QString& paletteLabel,
                                                                const QString& toolTip, const QString& symbolName,
                                                                const QString& imageName,
                                                                const QString& imageExtension, int tag) {
    SegmentItemSpec spec = segmentItemSpec(identifier, label, paletteLabel, toolTip, symbolName, imageName,
                                           imageExtension, tag);
    spec.controlSize = QSize(40, 24);
    spec.segmentWidth = 36;
    spec.configureMenuForm = false;
    return makeSegmentItem(target, spec);
}

} // namespace chrome
