// The desktop's own services, for screens that were given none: icons from the resources folder,
// xdg-open, mail as .eml files in the hand-over folder (which outlives the app) handed to the mail
// program, and printing through the desktop's print dialog. Each is made once, at its first use, and lives
// as long as the program.
#pragma once

#include "platform/host/Services.h"

host::FileIconService& standardIconService();
host::Launcher& standardLauncher();
host::MailService& standardMailService();
host::PrintService& standardPrintService();
