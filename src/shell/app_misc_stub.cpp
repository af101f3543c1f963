// Placeholders for the about panel and the Window menu check marks.
#include "shell/app.h"

namespace shell {

void Application::ShowAboutPanel() {}
void Application::MenuCheckDoc(int64_t) {}

} // namespace shell
