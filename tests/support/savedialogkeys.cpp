#include "support/savedialogkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

namespace {

// Runs `act` on the modal widget of type T once it is shown, within a bounded
// number of event-loop turns; `context` ends the wait with it. `missing` runs
// when none came.
template <class T>
void whenModal(QObject* context, std::function<void(T*)> act, std::function<void()> missing, int tries = 200) {
    QTimer::singleShot(0, context, [context, act, missing, tries] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible() && w->isActiveWindow()) {
            act(w);
            return;
        }
        if (tries > 0) whenModal<T>(context, act, missing, tries - 1);
        else missing();
    });
}

// Types text as a user does: ASCII from the keys, anything else (Japanese)
// as an input method hands it over, one committed run at a time.
void type(QWidget* field, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        const bool ascii = text[i].unicode() < 0x80;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii) ++end;
        const QString run = text.mid(i, end - i);
        if (ascii) {
            QTest::keyClicks(field, run);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(field, &commit);
        }
        i = end;
    }
}

// Answers the save dialog's question as `replace` says, and any question
// after it by leaving it (Escape), so that a second one is counted, never
// waited on.
void answerQuestions(QWidget* dialog, Replace replace, SaveDialogKeys& record) {
    whenModal<QMessageBox>(
        dialog,
        [dialog, replace, &record](QMessageBox* box) {
            if (++record.questions > 1) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            record.question = box->text();
            record.explanation = box->informativeText();
            for (QAbstractButton* b : box->buttons()) record.buttons << b->text();
            record.linesWhole = true;
            for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                const QLabel* label = box->findChild<QLabel*>(name);
                if (!label) continue;
                for (const QString& line : label->text().split('\n'))
                    record.linesWhole = record.linesWhole && label->fontMetrics().horizontalAdvance(line) <= label->width();
            }
            answerQuestions(dialog, replace, record);  // for a second question
            if (replace == Replace::Return) {
                QPushButton* byDefault = box->defaultButton();
                record.answer = byDefault ? byDefault->text() : QString();
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            QAbstractButton* button = nullptr;
            if (replace == Replace::Named) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == record.press) button = b;
            } else {
                button = box->button(replace == Replace::Yes ? QMessageBox::Yes : QMessageBox::No);
            }
            if (!button) {
                ADD_FAILURE() << "the question has no such button: " << box->text().toStdString();
                box->reject();
                return;
            }
            record.answer = button->text();
            QTest::mouseClick(button, Qt::LeftButton);
        },
        [] {});
}

} // namespace

bool showActive(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    for (int turn = 0; turn < 100 && !window->isActiveWindow(); ++turn) QApplication::processEvents();
    QApplication::processEvents();  // the menus follow the window in front
    return window->isActiveWindow();
}

void typeIntoNextSaveDialog(const QString& typed, Replace replace, SaveDialogKeys& record, SaveBy by) {
    record.dialogShown = record.nameFieldHadFocus = false;
    record.question.clear();
    record.explanation.clear();
    record.buttons.clear();
    record.answer.clear();
    record.questions = 0;
    whenModal<QFileDialog>(
        &record.guard,
        [typed, replace, by, &record](QFileDialog* dialog) {
            record.dialogShown = true;
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!field || !save) {
                ADD_FAILURE() << "no name field or save button";
                dialog->reject();
                return;
            }
            record.nameFieldHadFocus = field->hasFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);  // the suggested name goes
            type(field, typed);
            // The question comes while Return is handled. One that should
            // not come is recorded and answered "いいえ", so nothing hangs.
            answerQuestions(dialog, replace, record);
            const QPointer<QFileDialog> open(dialog);
            if (by == SaveBy::Return) {
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                QTest::mouseClick(save, Qt::LeftButton);
            }
            // Still open after "いいえ": the user leaves it.
            if (open && open->isVisible()) QTest::keyClick(field, Qt::Key_Escape);
        },
        [] { ADD_FAILURE() << "no save dialog was shown"; });
}

OpenPanelKeys openThroughPanelByKeys(QWidget* window, int row, const QString& path) {
    OpenPanelKeys record;
    // A panel answered earlier may linger until its deletion comes round.
    QFileDialog* panel = nullptr;
    for (QFileDialog* p : window->findChildren<QFileDialog*>("AccessoryPanel"))
        if (p->isVisible()) panel = p;
    auto* popup = panel ? panel->findChild<QComboBox*>("PopUpButton") : nullptr;
    auto* field = panel ? panel->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!panel || !popup || !field) {
        ADD_FAILURE() << "no open panel with an encoding pop-up and a name field";
        return record;
    }
    record.panelShown = true;
    panel->activateWindow();
    for (int turn = 0; turn < 100 && !panel->isActiveWindow(); ++turn) QApplication::processEvents();
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Home);
    for (int i = 0; i < row; ++i) QTest::keyClick(popup, Qt::Key_Down);
    field->setFocus();
    type(field, path);
    // The question comes while the panel's answer is handled; the wait for
    // it ends once the panel has gone and no question is up.
    bool waiting = true;
    QObject guard;
    whenModal<QMessageBox>(
        &guard,
        [&](QMessageBox* box) {
            record.question = box->text();
            for (QAbstractButton* b : box->buttons()) record.buttons << b->text();
            if (QPushButton* byDefault = box->defaultButton()) record.defaultButton = byDefault->text();
            QTest::keyClick(box, Qt::Key_Return);
            waiting = false;
        },
        [&] { waiting = false; });
    // Through the panel's window, as the platform delivers a key.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    while (waiting) QApplication::processEvents();
    return record;
}

} // namespace testsupport
