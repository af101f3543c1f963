// Qt's dialogs as the program shows them: in Japanese, save dialogs that give
// the typed name the file type's extension, and extension filters that
// ignore letter case.
#include "chrome/openpanel.h"
#include "platformui/qtprompts.h"
#include "support/savedialogkeys.h"
#include "support/widgetcheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Answers the next modal file dialog by typing `name` and accepting.
void typeIntoNextFileDialog(const QString& name) {
    QTimer::singleShot(0, [name] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        d->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        static_cast<QDialog*>(d)->accept();
    });
}

// The names a file dialog lists in its current folder, once it has read it.
QStringList listedNames(QFileDialog* d) {
    auto* model = d->findChild<QFileSystemModel*>();
    if (!model) return {};
    const QString path = d->directory().absolutePath();
    const QModelIndex folder = model->index(path);
    if (model->rowCount(folder) == 0) {
        // The model reads folders on a thread of its own; its signal for
        // this folder ends the wait (the timer only bounds a model that
        // never answers).
        QEventLoop loop;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& loaded) {
            if (loaded == path) loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QStringList names;
    for (int r = 0; r < model->rowCount(folder); ++r) names << model->index(r, 0, folder).data().toString();
    names.sort();
    return names;
}

} // namespace

TEST(SaveDialogs, TypedNamesCarryTheFileTypesExtension) {
    struct Case {
        const char* typed;
        std::vector<std::string> extensions;
        const char* result;
    } cases[] = {
        {"/d/memo", {"txt"}, "/d/memo.txt"},
        {"/d/memo.txt", {"txt"}, "/d/memo.txt"},
        {"/d/memo.TXT", {"txt"}, "/d/memo.TXT"},
        {"/d/memo.md", {"txt"}, "/d/memo.md.txt"},
        {"/d/memo.txt.bak", {"txt"}, "/d/memo.txt.bak.txt"},
        {"/d/.txt", {"txt"}, "/d/.txt.txt"},           // a bare extension is no name
        {"/d.txt/memo", {"txt"}, "/d.txt/memo.txt"},   // the folder's name counts for nothing
        {"/d/card", {"qmcs"}, "/d/card.qmcs"},
        {"/d/board.qmbs", {"qmcs", "qmbs"}, "/d/board.qmbs"},
        {"/d/memo", {}, "/d/memo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SavePathWithExtension(c.typed, c.extensions), c.result) << c.typed;
}

TEST(SaveDialogs, TheRealDialogReturnsTheNameWithTheExtension) {
    testsupport::clearPendingQuit();
    QTemporaryDir dir;
    platform::QtPrompts qt;
    platform::FileDialogSpec spec;
    spec.startFolder = dir.path().toStdString();
    spec.extensions = {"txt"};
    for (const char* typed : {"memo", "Memo.TXT"}) {
        typeIntoNextFileDialog(typed);
        std::optional<platform::FileChoice> choice = qt.saveFile(nullptr, spec);
        ASSERT_TRUE(choice) << typed;
        const std::string expected = std::string(typed) == "memo" ? "memo.txt" : typed;
        EXPECT_EQ(choice->path, dir.path().toStdString() + "/" + expected);
    }
}

// Typed from the keyboard, the name is completed before the dialog looks for
// an earlier file of that name, whether the user presses Return in the name
// field or clicks the save button; "いいえ" to the replace question keeps the
// earlier file and returns nothing once the user leaves the dialog.
TEST(SaveDialogs, TypedNamesAreCompletedBeforeTheReplaceQuestion) {
    using testsupport::Replace;
    using testsupport::SaveBy;
    testsupport::clearPendingQuit();
    QTranslator* japanese = platform::InstallQtJapanese(qApp);
    ASSERT_NE(japanese, nullptr) << "the set-up installs Qt's translations";
    struct Case {
        const char* typed;
        std::vector<std::string> extensions;
        SaveBy by;
        Replace replace;
        const char* result;  // the name returned; "" for none
    } cases[] = {
        {"memo", {"txt"}, SaveBy::Return, Replace::No, ""},
        {"memo", {"txt"}, SaveBy::ClickingSave, Replace::No, ""},
        {"memo", {"txt"}, SaveBy::Return, Replace::Yes, "memo.txt"},
        {"fresh", {"txt"}, SaveBy::Return, Replace::NotAsked, "fresh.txt"},
        {"fresh", {"txt"}, SaveBy::ClickingSave, Replace::NotAsked, "fresh.txt"},
        {"notes.md", {"txt"}, SaveBy::Return, Replace::No, ""},  // "notes.md.txt" exists
        {"other.md", {"txt"}, SaveBy::Return, Replace::NotAsked, "other.md.txt"},
        {"MEMO.TXT", {"txt"}, SaveBy::Return, Replace::NotAsked, "MEMO.TXT"},
        {"conv2", {"qmcs"}, SaveBy::Return, Replace::No, ""},
        {"conv2", {"qmcs"}, SaveBy::Return, Replace::Yes, "conv2.qmcs"},
        {"ckid", {}, SaveBy::Return, Replace::No, ""},  // a data file has no extension
        {"ckid", {}, SaveBy::Return, Replace::Yes, "ckid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << (c.by == SaveBy::Return ? " + Return" : " + 保存"));
        QTemporaryDir dir;
        for (const char* name : {"memo.txt", "notes.md.txt", "conv2.qmcs", "ckid"})
            std::ofstream(dir.filePath(name).toStdString()) << "old";
        platform::QtPrompts qt;
        platform::FileDialogSpec spec;
        spec.startFolder = dir.path().toStdString();
        spec.defaultName = "名称未設定";
        spec.extensions = c.extensions;
        testsupport::SaveDialogKeys keys;
        testsupport::typeIntoNextSaveDialog(c.typed, c.replace, keys, c.by);
        const std::optional<platform::FileChoice> choice = qt.saveFile(nullptr, spec);

        ASSERT_TRUE(keys.dialogShown);
        EXPECT_TRUE(keys.nameFieldHadFocus);
        if (c.replace == Replace::NotAsked) {
            EXPECT_EQ(keys.question, "");
        } else {
            const std::string completed = std::string(c.typed) + (c.extensions.empty() ? "" : "." + c.extensions[0]);
            EXPECT_EQ(keys.question.toStdString(), completed + " は既に存在します。\n置き換えますか?");
            EXPECT_TRUE(keys.answer.startsWith(c.replace == Replace::Yes ? "はい" : "いいえ")) << keys.answer.toStdString();
        }
        if (*c.result) {
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->path, dir.filePath(c.result).toStdString());
        } else {
            EXPECT_FALSE(choice);
        }
        // The dialog itself writes nothing.
        for (const char* name : {"memo.txt", "notes.md.txt", "conv2.qmcs", "ckid"}) {
            std::ifstream in(dir.filePath(name).toStdString());
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << name;
        }
    }
    delete japanese;
}

// Runs `act` on the modal widget of type T once it shows (bounded turns).
template <class T>
void onNextModal(QObject* context, std::function<void(T*)> act, int tries = 200) {
    QTimer::singleShot(0, context, [context, act, tries] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            act(w);
            return;
        }
        if (tries > 0) onNextModal<T>(context, act, tries - 1);
        else ADD_FAILURE() << "no dialog came";
    });
}

// A save dialog for something that never replaces (the folder copy's
// destination): a taken name is refused in the dialog's own words, without
// the replace question, and the dialog stays open for another name.
TEST(SaveDialogs, ANewNameOnlyDialogRefusesTakenNamesAndStaysOpen) {
    testsupport::clearPendingQuit();
    QTemporaryDir dir;
    std::ofstream(dir.filePath("taken").toStdString()) << "old";
    QFile::link(dir.filePath("nowhere"), dir.filePath("link"));
    for (const char* taken : {"taken", "link"}) {
        SCOPED_TRACE(taken);
        platform::QtPrompts qt;
        platform::FileDialogSpec spec;
        spec.startFolder = dir.path().toStdString();
        spec.defaultName = taken;
        spec.newNameOnly = true;
        QObject guard;
        QString told, more;
        QStringList buttons;
        bool stayedOpen = false;
        onNextModal<QFileDialog>(&guard, [&](QFileDialog* d) {
            auto* field = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, taken);
            onNextModal<QMessageBox>(&guard, [&](QMessageBox* box) {
                told = box->text();
                more = box->informativeText();
                for (QAbstractButton* b : box->buttons()) buttons << b->text();
                QTest::keyClick(box, Qt::Key_Return);
                onNextModal<QFileDialog>(&guard, [&](QFileDialog* again) {
                    stayedOpen = true;
                    // The name field's text is selected, ready to type over.
                    auto* f = again->findChild<QLineEdit*>("fileNameEdit");
                    EXPECT_EQ(f->selectedText(), QString::fromUtf8(taken));
                    QTest::keyClicks(f, "fresh");

                    QTest::keyClick(f, Qt::Key_Return);
                });
            });
            QTest::keyClick(field, Qt::Key_Return);
        });
        const std::optional<platform::FileChoice> choice = qt.saveFile(nullptr, spec);
        EXPECT_EQ(told.toStdString(), "「" + std::string(taken) + "」という名前の項目が既にあります。");
        EXPECT_EQ(more.toStdString(), "既にある項目は置き換えられません。別の名前を指定してください。");
        EXPECT_EQ(buttons.size(), 1);  // a notice, not a question
        EXPECT_TRUE(stayedOpen);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->path, dir.filePath("fresh").toStdString());
    }
    std::ifstream in(dir.filePath("taken").toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(OpenDialogs, TheTextFiltersListTheirTypesInEitherCase) {
    testsupport::clearPendingQuit();
    QTemporaryDir dir;
    for (const char* name : {"a.txt", "B.TXT", "c.Txt", "d.rtf", "etxt", "f.ics", "G.ICS", "h.icsx"})
        std::ofstream(dir.filePath(name).toStdString()) << "x";
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    const struct {
        const char* what;
        int mode;
        QStringList listed;
        const char* typed;  // a calendar file: taken or not
        bool taken;
    } cases[] = {
        {"text files (the data editor's)", chrome::kPanelTextFile, {"B.TXT", "a.txt", "c.Txt"}, "G.ICS", false},
        {"text and calendar files (the converter's)", chrome::kPanelTextOrCalendar,
         {"B.TXT", "G.ICS", "a.txt", "c.Txt", "f.ics"}, "G.ICS", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        std::string chosen;
        chrome::AccessoryPanel(c.mode, &window, [&](int64_t, const std::string& path) { chosen = path; });
        auto* panel = window.findChild<QFileDialog*>("AccessoryPanel");
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(dir.path());
        EXPECT_EQ(listedNames(panel), c.listed);
        // Its encoding choice beside the list reads whole.
        ASSERT_TRUE(testsupport::hasJapaneseFont()) << "the set-up installs a Japanese font";
        EXPECT_EQ(testsupport::cutTexts(panel->findChild<QWidget*>("AccessoryView")), QStringList());
        panel->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
        static_cast<QDialog*>(panel)->accept();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(chosen, c.taken ? dir.filePath(c.typed).toStdString() : "");
        EXPECT_EQ(panel->isVisible(), !c.taken);
    }
    platform::setPrompts(nullptr);
}

TEST(QtDialogs, SpeakJapaneseOnceTheTranslationIsInstalled) {
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm";
    ASSERT_TRUE(QFile::exists(file)) << "the set-up installs Qt's translations";
    QTranslator* t = platform::InstallQtJapanese(qApp);
    ASSERT_NE(t, nullptr);

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");

    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(QFileDialog::AcceptSave);
    const QString lookIn = d.findChild<QLabel*>("lookInLabel")->text();
    EXPECT_NE(lookIn, "Look in:");
    EXPECT_FALSE(lookIn.isEmpty());
    delete t;  // the other tests see Qt's own texts again
    QMessageBox english;
    english.setStandardButtons(QMessageBox::Cancel);
    EXPECT_EQ(english.button(QMessageBox::Cancel)->text(), "Cancel");
}
