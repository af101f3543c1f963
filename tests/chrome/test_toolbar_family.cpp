// The toolbar family's parts: item pictures, the target, menu entries and
// segment menus, as every kind uses them.
#include "test_toolbar_owner.h"

#include "chrome/toolbar.h"
#include "foundation/globals.h"

#include <QImage>
#include <QMenu>

#include <filesystem>
#include <memory>

using chrometest::ChromeTest;

namespace {

// An 8×8 ARGB square of one colour. The ASSERT returns only from this helper: a failed save is
// reported, but the test goes on.
void writePicture(const std::string& path, QColor colour) {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path), "PNG")) << path;
}

} // namespace

TEST_F(ChromeTest, TheCommittedPicturesLoad) {
    for (const char* name : {"arrow.up.doc.png", "square.and.arrow.up.png", "arrow.down.doc.png", "folder.png",
                              "square.and.arrow.down.png"}) {
        chrome::ToolbarImage img = chrome::applicationImageNamed(name);
        ASSERT_FALSE(img.isNull()) << name;
        // Each committed picture must be at least 18 pixels wide and have an alpha channel.
        EXPECT_GE(img.pixmap.width(), 18) << name;
        EXPECT_TRUE(img.pixmap.hasAlphaChannel()) << name;
    }
}

TEST_F(ChromeTest, ItemPicturesFollowTheImageRule) {
    // "sym" is a picture named exactly by a symbol name.
    writePicture(resourcesFolder() + "/sym", Qt::red);
    writePicture(resourcesFolder() + "/pic.png", Qt::blue);

    // bigSur selects the lookup by symbol. expectTemplate tells whether the result is tinted by
    // the palette when drawn.
    struct Case {
        bool bigSur;
        const char* symbol;
        const char* image;
        const char* ext;
        const char* expectName;  // "" for none
        bool expectTemplate;
    } cases[] = {
        {false, "sym", "pic", "png", "pic.png", true},     // the PNG, as template
        {true, "sym", "pic", "png", "sym", false},         // the symbol's picture
        {true, "nosym", "pic", "png", "pic.png", true},    // no symbol picture: the PNG
        {false, "sym", "pic.png", "", "pic.png", false},   // no extension: exactly the name
        {true, "nosym", "pic.png", "", "pic.png", false},
        {false, "sym", "missing", "png", "", false},       // nothing found
        {false, "sym", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + "/" + c.image + "/" + c.ext + (c.bigSur ? " bigSur" : ""));
        // The flag is global and each case sets it, so the order of the cases does not matter.
        Globals::gBigSur = c.bigSur;
        chrome::ToolbarImage img = chrome::iconImage(c.symbol, c.image, c.ext);
        EXPECT_EQ(img.name, QString::fromLatin1(c.expectName));
        // An image is null exactly when no name is expected.
        EXPECT_EQ(img.isNull(), *c.expectName == 0);
        EXPECT_EQ(img.isTemplate, c.expectTemplate);
    }

    // A name is one file of the resources, never a path.
    EXPECT_TRUE(chrome::applicationImageNamed("../Resources/pic.png").isNull());

    // A template is drawn in the palette's text colour; another picture as it is.
    Globals::gBigSur = false;
    QPalette pal;
    pal.setColor(QPalette::Active, QPalette::ButtonText, Qt::green);
    // The template is drawn in the active ButtonText colour, so its centre pixel comes out green
    // instead of the file's red.
    QImage shown = chrome::iconFor(chrome::iconImage("sym", "pic", "png"), pal).pixmap(8, 8).toImage();
    EXPECT_EQ(QColor(shown.pixel(4, 4)), QColor(Qt::green));
    // With an empty extension the image is not a template, so its own blue shows through.
    shown = chrome::iconFor(chrome::iconImage("sym", "pic.png", ""), pal).pixmap(8, 8).toImage();
    EXPECT_EQ(QColor(shown.pixel(4, 4)), QColor(Qt::blue));

    // An item without a picture still works.
    chrome::ToolbarTarget target;
    std::vector<QObject*> senders;
    target.setActionHandler([&](QObject* s) { senders.push_back(s); });
    chrome::SegmentItemSpec spec;
    spec.identifier = "X";
    spec.imageName = "missing";
    spec.imageExtension = "png";
    spec.tag = 7;
    // A missing picture still yields a working control. Only its icon is null.
    auto item = chrome::makeSegmentItem(&target, spec);
    auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->icon().isNull());
    control->click();
    ASSERT_EQ(senders.size(), 1u);
    // A click on the control reports the control itself as the sender.
    EXPECT_EQ(senders[0], control);
}

TEST_F(ChromeTest, TheTargetAsksTheHandlersOfItsOwnWindow) {
    chrome::ToolbarTarget target;
    chrome::MenuItem mine("mine");
    mine.setTarget(&target);
    mine.setTag(42);

    // Without handlers: no action, and entries can be chosen.
    EXPECT_TRUE(target.validateMenuItem(&mine));
    // With no action handler set, triggering does nothing and does not fail.
    mine.trigger();

    std::vector<int> tags;
    target.setActionHandler([&](QObject* s) { tags.push_back(qobject_cast<chrome::MenuItem*>(s)->tag()); });
    // From here on, an entry with tag 42 is refused.
    target.setMenuValidationHandler([](chrome::MenuItem* m) { return m->tag() != 42; });
    EXPECT_FALSE(target.validateMenuItem(&mine));

    // Validating a menu touches only entries aimed at this target; submenus
    // are validated when they open.
    chrome::ToolbarTarget elsewhere;
    QMenu menu;
    menu.addAction(&mine);
    auto* foreign = new chrome::MenuItem("foreign", &menu);
    foreign->setTarget(&elsewhere);
    foreign->setTag(42);
    menu.addAction(foreign);
    QMenu* sub = menu.addMenu("sub");
    auto* inner = new chrome::MenuItem("inner", sub);
    inner->setTarget(&target);
    inner->setTag(42);
    sub->addAction(inner);

    // This only hooks the menu's aboutToShow. The signal is emitted by hand to stand in for the
    // menu opening.
    target.validateMenuWhenShown(&menu);
    emit menu.aboutToShow();
    EXPECT_FALSE(mine.isEnabled());
    // foreign has tag 42 too, but it is aimed at another target, so this target leaves it alone.
    EXPECT_TRUE(foreign->isEnabled());
    EXPECT_TRUE(inner->isEnabled());  // not yet shown
    emit sub->aboutToShow();
    EXPECT_FALSE(inner->isEnabled());

    // Validation is asked again on every opening, so the new tag 43 re-enables the entry.
    inner->setTag(43);
    emit sub->aboutToShow();
    EXPECT_TRUE(inner->isEnabled());
    inner->trigger();
    EXPECT_EQ(tags, std::vector<int>({43}));

    // A disabled entry cannot be chosen.
    mine.trigger();
    // mine is still disabled from the first validation, so triggering it adds nothing.
    EXPECT_EQ(tags.size(), 1u);

    // A handler that replaces the handlers while it runs is safe.
    target.setActionHandler([&](QObject*) {
        // The handler clears itself. The first trigger still appends 0, and the second finds no
        // handler, which leaves the tags at {43, 0}.
        target.setActionHandler(nullptr);
        tags.push_back(0);
    });
    inner->trigger();
    inner->trigger();
    EXPECT_EQ(tags, std::vector<int>({43, 0}));
}

TEST_F(ChromeTest, ASegmentWithAMenuIndicatorOffersItsMenuAndSendsNoAction) {
    chrome::ToolbarTarget target;
    std::vector<QObject*> senders;
    target.setActionHandler([&](QObject* s) { senders.push_back(s); });
    target.setMenuValidationHandler([](chrome::MenuItem*) { return true; });

    // The control has one segment, which the out-of-range checks at the end rely on.
    chrome::SegmentedControl control(QRect(0, 0, 40, 22));
    control.setTarget(&target);
    auto* menu = new QMenu;
    auto* entry = new chrome::MenuItem("entry", menu);
    entry->setTarget(&target);
    entry->setTag(617);
    menu->addAction(entry);
    control.setMenuForSegment(menu, 0);
    // A segment menu is offered only while the indicator is shown. Until then menu() stays null.
    EXPECT_EQ(control.menu(), nullptr);  // no indicator: the menu is not offered
    control.setShowsMenuIndicatorForSegment(true, 0);
    EXPECT_EQ(control.menu(), menu);
    EXPECT_EQ(control.popupMode(), QToolButton::InstantPopup);
    // The control takes the menu as its child, so the heap menu is deleted with the control.
    EXPECT_EQ(menu->parent(), &control);

    entry->trigger();
    ASSERT_EQ(senders.size(), 1u);
    // The sender is the entry, not the control: the menu sends no action through the control.
    EXPECT_EQ(senders[0], entry);
    EXPECT_EQ(control.tagForSegment(1), 0);  // one segment only
    EXPECT_EQ(control.menuForSegment(1), nullptr);
}

TEST_F(ChromeTest, AnItemsDefaultMenuFormClicksItsControl) {
    chrome::ToolbarTarget target;
    std::vector<QObject*> senders;
    target.setActionHandler([&](QObject* s) { senders.push_back(s); });
    chrome::SegmentItemSpec spec;
    spec.identifier = "My Save Toolbar Item";
    spec.label = "書類に変換";
    spec.paletteLabel = "書類に変換";
    spec.tag = 3;
    spec.controlSize = QSize(40, 24);
    spec.segmentWidth = 36;
    // With no menu form configured, the item makes a default one that has no target and simply
    // clicks the control.
    spec.configureMenuForm = false;
    auto item = chrome::makeSegmentItem(&target, spec);
    auto* control = qobject_cast<chrome::SegmentedControl*>(item->view());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->size(), QSize(40, 24));

    chrome::MenuItem* form = item->menuFormRepresentation();
    EXPECT_EQ(form->text(), "書類に変換");
    EXPECT_EQ(form->target(), nullptr);
    form->trigger();
    ASSERT_EQ(senders.size(), 1u);
    // Because the click comes from the control, the handler sees the control's tag 3 rather than
    // the entry's.
    EXPECT_EQ(senders[0], control);  // the click comes from the control with its tag

    // It is enabled exactly while the control is.
    QMenu menu;
    menu.addAction(form);
    control->setEnabledForSegment(false, 0);
    // validateMenu copies the segment's enabled state onto the default form, so the form must be
    // validated again after each change.
    target.validateMenu(&menu);
    EXPECT_FALSE(form->isEnabled());
    control->setEnabledForSegment(true, 0);
    target.validateMenu(&menu);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(ChromeTest, ToolbarsOfOneIdentifierShareOneArrangementButNotOthers) {
    // A kind of one item, to show the family apart from the main kind.
    struct OneItem : chrome::ToolbarDelegate {
        // Only "One" makes an item. Any other identifier gets null, which is how the toolbar skips
        // unknown identifiers.
        std::unique_ptr<chrome::ToolbarItem> itemForItemIdentifier(chrome::NativeToolbar* tb, const QString& id,
                                                                   bool) override {
            if (id != "One") return nullptr;
            chrome::SegmentItemSpec spec;
            spec.identifier = id;
            spec.label = spec.paletteLabel = "One";
            spec.tag = 1;
            return chrome::makeSegmentItem(tb->target(), spec);
        }
        QStringList allowedItemIdentifiers(chrome::NativeToolbar*) override {
            return {"One", chrome::kToolbarSpaceItemIdentifier, chrome::kToolbarFlexibleSpaceItemIdentifier};
        }
        QStringList defaultItemIdentifiers(chrome::NativeToolbar*) override { return {"One"}; }
    } delegate;

    // Autosave and customisation are switched on for these toolbars only. d and e below are built
    // without them.
    auto make = [&](QMainWindow& w, const char* id) {
        auto* tb = new chrome::NativeToolbar(id);
        tb->setAutosavesConfiguration(true);
        tb->setAllowsUserCustomization(true);
        tb->setDelegate(&delegate);
        chrome::setToolbar(&w, tb);
        return tb;
    };
    QMainWindow w1, w2, w3;
    chrome::NativeToolbar* a = make(w1, "FamilyA");
    chrome::NativeToolbar* b = make(w2, "FamilyA");
    chrome::NativeToolbar* c = make(w3, "FamilyB");
    // The flexible space goes in before "One", and "Nobody" is dropped, so a ends as [flexible
    // space, One].
    a->insertItemWithItemIdentifier(chrome::kToolbarFlexibleSpaceItemIdentifier, 0);
    a->insertItemWithItemIdentifier("Nobody", 0);  // unknown: skipped
    const QStringList arranged({chrome::kToolbarFlexibleSpaceItemIdentifier, "One"});
    EXPECT_EQ(a->itemIdentifiers(), arranged);
    // b shares a's identifier and takes a's change although nothing was done to it. c has a
    // different identifier and keeps its defaults.
    EXPECT_EQ(b->itemIdentifiers(), arranged);
    EXPECT_EQ(c->itemIdentifiers(), QStringList({"One"}));
    // Each toolbar has its own items and target.
    EXPECT_NE(a->items()[1], b->items()[1]);
    EXPECT_NE(a->target(), b->target());
    EXPECT_EQ(chrome::toolbarOf(&w2), b);
    // A child window of w3 gets no toolbar: toolbarOf looks only at the window it is given.
    EXPECT_EQ(chrome::toolbarOf(new QMainWindow(&w3)), nullptr);

    // Without autosave nothing is written; open toolbars still follow.
    QMainWindow w4, w5;
    auto* d = new chrome::NativeToolbar("FamilyC");
    d->setDelegate(&delegate);
    chrome::setToolbar(&w4, d);
    d->removeItemAtIndex(0);
    auto* e = new chrome::NativeToolbar("FamilyC");
    e->setDelegate(&delegate);
    chrome::setToolbar(&w5, e);
    // e opens while d is still open, so it takes d's changed (empty) arrangement even without
    // autosave.
    EXPECT_TRUE(e->itemIdentifiers().isEmpty());
    delete d;
    delete e;
    QMainWindow w6;
    auto* f = new chrome::NativeToolbar("FamilyC");
    f->setDelegate(&delegate);
    chrome::setToolbar(&w6, f);
    // Once d and e are gone, nothing was saved, so a new toolbar starts from the delegate's
    // defaults.
    EXPECT_EQ(f->itemIdentifiers(), QStringList({"One"}));
}
