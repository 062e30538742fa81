// The About screen's layouts (pad and phone from one builder), its texts and its buttons.
#include "app/AboutViewController.h"

#include "common/ShareAlerts.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

using foundation::tr;
using ui::Rect;

#ifndef OVRIDA_SUPPORT_ADDRESS
// A build that defines no address gets an empty one, which viewDidLoad treats as no mail: the
// invitation and button for it are hidden, and sendMail returns early.
#define OVRIDA_SUPPORT_ADDRESS ""
#endif
#ifndef OVRIDA_FEEDBACK_ADDRESS
#define OVRIDA_FEEDBACK_ADDRESS ""
#endif

// The scrolling root: it lays the screen out whenever its size changes (rotation, window resizing).
class AboutViewController::AboutView : public ui::ScrollView {
  public:
    // owner_ is a reference, so the view must not outlive the controller that built it.
    AboutView(const Rect& frame, AboutViewController& owner) : ScrollView(frame), owner_(owner) {}
    void layoutSubviews() override {
        ScrollView::layoutSubviews();
        // The base layout runs first so that bounds are current. layoutScreen reads their width
        // and places every child again.
        owner_.layoutScreen();
    }

  private:
    AboutViewController& owner_;
};

// The first address is the support address and the second the feedback address, matching the order
// of the Contacts fields.
AboutViewController::Contacts AboutViewController::Contacts::fromBuild() {
    return {OVRIDA_SUPPORT_ADDRESS, OVRIDA_FEEDBACK_ADDRESS};
}

AboutViewController::AboutViewController(host::Launcher& launcher, host::MailService& mail,
                                         std::string nibName, std::function<double()> now, Contacts contacts)
    : launcher_(launcher), mail_(mail), nibName_(std::move(nibName)), now_(std::move(now)),
      contacts_(std::move(contacts)) {
    // An empty function means no clock was passed in. The default reads system_clock as fractional
    // seconds since the epoch, the unit that viewDidLoad floors into a time_t.
    if (!now_)
        now_ = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    setTitle(tr("About"));
}

std::string AboutViewController::readmePath() {
    // absolute() reports failure through ec instead of throwing. The folder is then used as given,
    // so the returned path may stay relative.
    std::error_code ec;
    auto folder = std::filesystem::absolute(ui::Environment::shared().resourcesFolder, ec);
    return ((ec ? std::filesystem::path(ui::Environment::shared().resourcesFolder) : folder) / "README.md")
        .string();
}

// The tap lambda captures this and calls the member pointer on it, so the button calls back into
// this controller. It adds to scroll_, so it may only run once loadView has created scroll_.
std::shared_ptr<ui::Button>
AboutViewController::makeButton(const std::string& identifier, const std::string& title,
                                void (AboutViewController::*action)(ui::Control&)) {
    auto button = std::make_shared<ui::Button>();
    button->setIdentifier(identifier);
    button->setTitle(title);
    button->addTarget(ui::TouchUpInside, [this, action](ui::Control& sender) { (this->*action)(sender); });
    scroll_->addSubview(button);
    return button;
}

void AboutViewController::loadView() {
    // Any other value, including empty, is replaced by the idiom's layout. From here on nibName_
    // is "pad" or "phone", which viewDidLoad and layoutScreen compare against.
    if (nibName_ != "pad" && nibName_ != "phone")
        nibName_ = traitCollection().idiom == ui::UserInterfaceIdiom::Pad ? "pad" : "phone";
    // The 320x480 frame is only a starting size. The autoresizing mask stretches the view with its
    // container, and AboutView lays the screen out again at the new width.
    scroll_ = std::make_shared<AboutView>(Rect{0, 0, 320, 480}, *this);
    scroll_->setBackgroundColor(ui::Color::white());
    scroll_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Unlimited lines with word wrapping let layoutScreen's sizeThatFits return the wrapped height
    // for the column width.
    auto label = [&](const std::string& identifier) {
        auto l = std::make_shared<ui::Label>();
        l->setIdentifier(identifier);
        l->setNumberOfLines(0);
        l->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        l->setTextAlignment(gfx::TextAlignment::Center);
        scroll_->addSubview(l);
        return l;
    };
    // Subviews are added in the same top-to-bottom order that layoutScreen's item list uses.
    labelTitle_ = label("labelTitle");
    labelVersion_ = label("labelVersion");
    labelAboutQV_ = label("labelAboutQV");
    labelBio_ = label("labelBio");
    home_ = makeButton("buttonHome", tr("Read the README"), &AboutViewController::buttonHome);
    labelSupport_ = label("labelSupport");
    supportPage_ =
        makeButton("buttonSupportPage", tr("Help and support"), &AboutViewController::buttonSupportPage);
    // The support and feedback buttons show the addresses themselves as titles. With an empty
    // address the title is empty, but viewDidLoad hides that button.
    support_ = makeButton("buttonSupport", contacts_.supportAddress, &AboutViewController::buttonSupport);
    labelFeedback_ = label("labelFeedback");
    feedback_ = makeButton("buttonFeedback", contacts_.feedbackAddress, &AboutViewController::buttonFeedback);
    labelCopyright_ = label("labelCopyright");
    setView(scroll_);
}

void AboutViewController::viewDidLoad() {
    const bool pad = nibName_ == "pad";
    const std::string product = tr("Ovrida");
    labelTitle_->setText(product);
    labelVersion_->setText(foundation::formatText(tr("Version %@"), {ui::Environment::shared().version}));
    labelAboutQV_->setText(tr("About the project"));
    labelBio_->setText(
        tr("Ovrida is built in the open as a tool for exploring tables of data and running everyday "
           "statistics on Linux. What it does, how to build it and what it leaves out are in its "
           "README."));
    labelSupport_->setText(
        foundation::formatText(tr("For help with %@ please see our support page or email us:"), {product}));
    labelFeedback_->setText(tr("Please send feedback and feature requests to us at:"));
    // now_ gives seconds as a double, and floor keeps the whole second. localtime_r turns it into
    // the local calendar, where tm_year counts years since 1900, hence the + 1900 below.
    std::time_t seconds = static_cast<std::time_t>(std::floor(now_()));
    std::tm local{};
    localtime_r(&seconds, &local);
    labelCopyright_->setText(foundation::formatText(tr("Copyright © %d the Ovrida authors"),
                                                    {std::to_string(local.tm_year + 1900)}));

    // Mail works only where the build names an address; without one its invitation is not shown.
    const bool supportMail = !contacts_.supportAddress.empty();
    // Each pair of label and button is shown or hidden together, and layoutScreen skips hidden
    // items so nothing leaves a blank.
    const bool feedbackMail = !contacts_.feedbackAddress.empty();
    labelSupport_->setHidden(!supportMail);
    support_->setHidden(!supportMail);
    labelFeedback_->setHidden(!feedbackMail);
    feedback_->setHidden(!feedbackMail);

    labelTitle_->setFont(gfx::Font::boldSystem(pad ? 34 : 28));
    labelVersion_->setFont(gfx::Font::system(pad ? 17 : 15));
    labelVersion_->setTextColor(ui::Color::gray(0.4));
    labelAboutQV_->setFont(gfx::Font::boldSystem(pad ? 20 : 17));
    for (auto* l : {labelBio_.get(), labelSupport_.get(), labelFeedback_.get()})
        l->setFont(gfx::Font::system(pad ? 17 : 15));
    labelCopyright_->setFont(gfx::Font::system(pad ? 14 : 12));
    labelCopyright_->setTextColor(ui::Color::gray(0.4));
    for (auto* b : {home_.get(), supportPage_.get(), support_.get(), feedback_.get()})
        b->titleLabel().setFont(gfx::Font::system(pad ? 17 : 15));
}

void AboutViewController::layoutScreen() {
    const bool pad = nibName_ == "pad";
    const double W = scroll_->bounds().size.width;
    const double margin = pad ? 40 : 20;
    // On pad the column is at most 540 wide within 40-point margins; on phone it is the full width
    // less 20 on each side. max with 0 stops a narrow view from giving a negative width. For
    // example, pad W=1024: min(540, 944)=540, and x = floor(484/2) = 242.
    const double column = std::max(0.0, pad ? std::min(540.0, W - 2 * margin) : W - 2 * margin);
    const double x = std::floor((W - column) / 2);
    double y = pad ? 60 : 24;
    // Items in groups: a small gap inside a group, a larger one between groups. Hidden items take no
    // room, so the ones below move up.
    struct Item {
        ui::View* view;
        int group;
    };
    const double gap = pad ? 12 : 8, section = pad ? 28 : 18;
    const Item items[] = {{labelTitle_.get(), 0},  {labelVersion_.get(), 0},  {labelAboutQV_.get(), 1},
                          {labelBio_.get(), 1},    {home_.get(), 2},          {labelSupport_.get(), 3},
                          {supportPage_.get(), 3}, {support_.get(), 3},       {labelFeedback_.get(), 4},
                          {feedback_.get(), 4},    {labelCopyright_.get(), 5}};
    // -1 means no visible item has been placed yet, so the first visible item gets no gap above
    // it.
    int lastGroup = -1;
    for (const Item& item : items) {
        if (item.view->isHidden())
            continue;
        // Between groups the larger section gap is added. Inside group 0 (title and version) a
        // fixed 2 is added, inside other groups gap. On phone: title at 24, version at its bottom
        // + 2, the project heading at the version's bottom + 18.
        if (lastGroup >= 0)
            y += item.group != lastGroup ? section : item.group == 0 ? 2 : gap;
        lastGroup = item.group;
        // Buttons get a fixed height (40 on pad, 34 on phone). Labels are measured at the column
        // width with unlimited height and rounded up to whole points.
        double height = dynamic_cast<ui::Button*>(item.view)
                            ? (pad ? 40 : 34)
                            : std::ceil(item.view->sizeThatFits({column, 0}).height);
        item.view->setFrame({x, y, column, height});
        y += height;
    }
    // Only a change: a new content size asks for another layout.
    ui::Size content{W, y + (pad ? 40 : 24)};
    if (scroll_->contentSize() != content)
        scroll_->setContentSize(content);
}

void AboutViewController::buttonHome(ui::Control&) {
    // readmePath is computed twice: once for the launcher to open and once for the presenter that
    // reports the launch result.
    launcher_.open(readmePath(), launchResultPresenter(*this, readmePath()));
}

void AboutViewController::buttonSupportPage(ui::Control& sender) {
    // The support page is the same README, so this does exactly what the home button does.
    buttonHome(sender);
}

void AboutViewController::buttonSupport(ui::Control&) {
    sendMail(contacts_.supportAddress, tr("Support"));
}

void AboutViewController::buttonFeedback(ui::Control&) {
    sendMail(contacts_.feedbackAddress, tr("Feedback"));
}

void AboutViewController::sendMail(const std::string& address, const std::string& title) {
    // This guard holds even if the button is somehow tapped while hidden: no message is built
    // without an address.
    if (address.empty())
        return;
    host::MailMessage message;
    // The subject carries the running version. The title passed in ("Support" or "Feedback") names
    // which button sent the message.
    message.subject = foundation::formatText(tr("Ovrida %@"), {ui::Environment::shared().version});
    message.to = {address};
    message.title = title;
    mail_.send(message, mailResultPresenter(*this));
}
