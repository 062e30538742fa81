// The tab assembly and the segues of the Workspaces screen.
#include "program/MainStoryboard.h"

#include "app/AboutViewController.h"
#include "app/BrowseViewController.h"
#include "app/FileImportViewController.h"
#include "app/FilesViewController.h"
#include "app/NewFileViewController.h"
#include "app/VariablesViewController.h"
#include "common/DesktopServices.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"

#include <utility>
#include <vector>

namespace {

// The sheets of a new workspace: a form over the Workspaces screen, in a navigation controller.
ui::ViewController::Ptr newFileSheet() {
    // Each call makes a new form and navigation controller, so every presentation gets its own
    // sheet.
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<NewFileViewController>());
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    return nav;
}

void registerSegues(FilesViewController& files) {
    // The three segue names share one factory and so present the same kind of sheet.
    for (const char* sheet : {"newBlank", "example", "import"})
        files.registerSegue(sheet, newFileSheet);
    // The status sheet is a form sheet presented without a navigation controller.
    files.registerSegue("status", [] {
        auto status = std::make_shared<FileImportViewController>();
        status->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
        return status;
    });
}

} // namespace

MainStoryboard::Services MainStoryboard::Services::standard() {
    // This is aggregate initialization, so the order must match the fields: icons, launcher, mail,
    // files.
    return {standardIconService(), standardLauncher(), standardMailService(), FileOperations::standard()};
}

std::shared_ptr<ui::TabBarController> MainStoryboard::instantiateInitialViewController() {
    return instantiateInitialViewController(Services::standard());
}

std::shared_ptr<ui::TabBarController>
MainStoryboard::instantiateInitialViewController(const Services& services) {
    // The Workspaces controller is not wrapped in a navigation controller. The delegate finds it
    // at index 0 with a dynamic cast, so wrapping it would make that lookup yield null.
    auto files = std::make_shared<FilesViewController>(services.icons, services.files);
    registerSegues(*files);
    auto browse = std::make_shared<ui::NavigationController>(
        std::make_shared<BrowseViewController>(services.launcher, services.mail));
    auto variables = std::make_shared<ui::NavigationController>(std::make_shared<VariablesViewController>());
    // The Analysis tab's root is made by the controller registry from its identifier, not
    // constructed here.
    auto analyses = std::make_shared<ui::NavigationController>(
        ui::ControllerRegistry::shared().instantiateViewControllerWithIdentifier("AnalysesViewController"));
    auto about = std::make_shared<AboutViewController>(services.launcher, services.mail);

    // Each tab's item is titled here, with the tabs, so the bar reads the same before and after launch.
    const std::vector<std::pair<ui::ViewController::Ptr, const char*>> items = {{files, "Workspaces"},
                                                                                {browse, "Browse"},
                                                                                {variables, "Variables"},
                                                                                {analyses, "Analysis"},
                                                                                {about, "About"}};
    std::vector<ui::ViewController::Ptr> controllers;
    for (const auto& [controller, title] : items) {
        // Each title is passed through `tr` before being set.
        controller->tabBarItem().title = foundation::tr(title);
        controllers.push_back(controller);
    }
    auto tabs = std::make_shared<ui::TabBarController>();
    // The vector's order is the tab order, and index-based lookups such as `selectTabByKey` and
    // `browseViewController` depend on it.
    tabs->setViewControllers(std::move(controllers));
    return tabs;
}
