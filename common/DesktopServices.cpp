// The once-only desktop services (see the header).
#include "common/DesktopServices.h"

#include "platform/ui/Environment.h"

// The environment is read on each call, but the icon service takes the resources folder and scale
// only at its first use.
host::FileIconService& standardIconService() {
    const ui::Environment& env = ui::Environment::shared();
    static host::ResourceFileIconService icons(env.resourcesFolder, env.scale);
    return icons;
}

host::Launcher& standardLauncher() {
    static host::XdgLauncher launcher;
    return launcher;
}

host::MailService& standardMailService() {
    // Takes the shared launcher, which is made first if nothing has asked for it yet, and hands
    // mail to it.
    static host::EmlMailService mail(ui::Environment::shared().handOverFolder, standardLauncher());
    return mail;
}

host::PrintService& standardPrintService() {
    static host::QtPrintService service;
    return service;
}
