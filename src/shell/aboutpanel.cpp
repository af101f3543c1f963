/*
 * Builds the About dialog, a fixed-size window of four labels, and keeps at most one at a time
 * through a shared pointer that Instance fills, the destructor clears and Close deletes.
 * ShowAboutPanel overwrites the texts, runs the panel application-modal with exec and then
 * disposes of it, so each showing gets a fresh panel. A press anywhere hides it, which ends exec.
 */
#include "shell/aboutpanel.h"

#include "shell/app.h"
#include "shell/designfont.h"

#include <QLabel>
#include <QMouseEvent>

namespace shell {

namespace {

// The constructor never sets this pointer; only Instance does.
AboutPanel*& instance() {
    static AboutPanel* p = nullptr;
    return p;
}

const char* const kMakerLines[] = {
    "Quilmeret III の書類とテキストの変換ツール",
    "Linux 版",
    "Copyright © Quilmeret III Vovizided developers",
};

QLabel* makeLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width,
                  int height, int points, bool italic, QRgb colour, bool multiLine) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    UseDesignFont(l, points, italic);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(colour));
    l->setPalette(pal);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(multiLine);
    l->setGeometry(left, top, width, height);
    // Clicks go through to the panel.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

QString AboutMakerText() {
    QString s;
    bool first = true;
    for (const char* line : kMakerLines) {
        // A separator comes before every line but the first, so two lines give "a\n\nb\n".
        if (!first) s += '\n';
        s += QString::fromUtf8(line) + '\n';
        first = false;
    }
    return s;
}

AboutPanel::AboutPanel() : QDialog(nullptr) {
    setObjectName("AboutPanel");
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 260);
    staticText1_ = makeLabel(this, "StaticText1", "Quilmeret III Vovizided", 0, 22, 420, 50, 32, true, 0x0000FF, false);
    staticText2_ = makeLabel(this, "StaticText2", "", 40, 142, 340, 110, 10, false, 0x330000, true);
    staticText3_ = makeLabel(this, "StaticText3", "Ver. 1.0.0", 160, 102, 100, 14, 12, false, 0x003366, true);
    // The 14-pixel height from makeLabel can be too small for the font; the label grows to its
    // size hint and keeps its width of 100.
    staticText3_->setMinimumHeight(staticText3_->sizeHint().height());
    staticText3_->resize(100, staticText3_->sizeHint().height());
    label1_ = makeLabel(this, "Label1", "Cocoa Application", 140, 65, 140, 20, 10, true, 0x003366, false);
    Event_Open();
}

AboutPanel::~AboutPanel() {
    // Clearing the pointer here lets Exists answer false after Close.
    if (instance() == this) instance() = nullptr;
}

AboutPanel* AboutPanel::Instance() {
    if (!instance()) instance() = new AboutPanel();
    return instance();
}

bool AboutPanel::Exists() { return instance() != nullptr; }

// The destructor resets the pointer; with no panel this deletes nullptr, which does nothing.
void AboutPanel::Close() { delete instance(); }

bool AboutPanel::Event_MouseDown(int64_t, int64_t) {
    hide();
    return false;
}

void AboutPanel::mousePressEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    Event_MouseDown(p.x(), p.y());
}

void Application::ShowAboutPanel() {
    AboutPanel* panel = AboutPanel::Instance();
    // These replace the constructor's version, build-kind and empty maker texts.
    panel->StaticText3()->setText("Ver. 1.1.0");
    panel->Label1()->setText("Universal Application");
    panel->StaticText2()->setText(AboutMakerText());
    panel->setWindowModality(Qt::ApplicationModal);
    panel->exec();
    AboutPanel::Close();
}

} // namespace shell
