// Tells the user what became of a message handed to the mail service, a file handed to the desktop or
// a report sent to a printer: nothing when it was taken; otherwise why, where a written file is, and
// "Save…" to keep it where the user chooses.
#pragma once

#include "platform/host/Services.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>
#include <system_error>

// Presents the alert (if any) over `presenter`; answers whether one was presented. "Save…" runs `save`,
// or, without one, saves a copy of the message where the user chooses.
bool presentMailResult(ui::ViewController& presenter, const host::MailResult& result,
                       std::function<void()> save = {});
// What the mail service's answer does: presentMailResult over the presenter while it is still there; where
// the files given to go in place with the message (sendWith) are not, nothing was sent, and `filesFailed`
// tells the user why instead.
using FilesFailed = std::function<void(ui::ViewController& presenter, const std::error_code& cause)>;
host::MailDone mailResultPresenter(ui::ViewController& presenter, std::function<void()> save = {},
                                   FilesFailed filesFailed = {});

// What the launcher's answer does for `path`: nothing when a program took it; otherwise an alert that
// says so, names where the file is and offers "Save…" (`save`, or a copy of the file where the user
// chooses), over the presenter while it is still there.
host::LaunchDone launchResultPresenter(ui::ViewController& presenter, const std::string& path,
                                       std::function<void()> save = {});

// "Save…" for a written file: a copy of it where the user chooses, under the file's own name.
std::function<void()> saveCopyOf(ui::ViewController& presenter, const std::string& path);

// "Print Failed" for a report the printer did not take, with "Save…" (`save`) to keep it as a PDF file.
void presentPrintFailed(ui::ViewController& presenter, const std::string& printer,
                        std::function<void()> save);
