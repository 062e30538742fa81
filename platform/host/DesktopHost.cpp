// The Qt window behind the desktop host: painting through the graphics Qt backend, input routing,
// and the main queue woken by queued calls into Qt's event loop.
#include "platform/host/DesktopHost.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/VectorState.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/qt/QtBackend.h"
#include "platform/host/FileDialogs.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace host {

namespace {

// Monotonic seconds since the steady clock's epoch, as a double. The constructor hands one
// instance to both the dispatch layer and the UI application, so timers and animations read the
// same time.
class SteadyClock : public ui::HostClock {
  public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// The left mouse button plays finger 0 of a touch screen. Press, move and release must all use the
// same id, or the window would not see them as one touch.
constexpr int kMouseFinger = 0;
// Points scrolled per wheel notch.
constexpr double kPointsPerNotch = 40;

// The room the primary screen leaves a window, in points: the screen less the desktop's panels, at the
// display's scale (a 1600 x 1200 screen at a scale of 2 leaves 800 x 600 less its panels).
std::optional<gfx::Size> screenRoom() {
    // Qt's available geometry is in device-independent pixels, which are the points used here.
    // There is no answer without a primary screen or when its free area is empty; callers then
    // keep their sizes as they are.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty())
        return std::nullopt;
    const QRect free = screen->availableGeometry();
    return gfx::Size{double(free.width()), double(free.height())};
}

// Clamps each axis on its own: {1200, 900} within {1024, 700} gives {1024, 700}.
gfx::Size within(gfx::Size size, gfx::Size room) {
    return {std::min(size.width, room.width), std::min(size.height, room.height)};
}

// Images choose their high-resolution variant by the densest screen attached: the drawing's and the
// named icons' (a bitmap of one pixel a point would be scaled up on a screen of two).
void updateLargestScreenScale() {
    // Starts at 1, so scales below 1 never lower the result; screens at 1 and 2 give 2. The
    // constructor runs this again whenever a screen is added or removed.
    double largest = 1;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = std::max(largest, screen->devicePixelRatio());
    gfx::setLargestScreenScale(largest);
    ui::Environment::shared().scale = largest;
}

// A Qt key press as the window takes it: the named keys, the character of a key typed with Control or
// Alt (its own, lower case: Ctrl+Q is "q"), or the text typed.
ui::KeyPress keyPressOf(const QKeyEvent& e) {
    // Only Shift, Control and Alt are carried over; Qt's other modifiers are dropped.
    unsigned modifiers = ui::ModifierNone;
    if (e.modifiers() & Qt::ShiftModifier)
        modifiers |= ui::ModifierShift;
    if (e.modifiers() & Qt::ControlModifier)
        modifiers |= ui::ModifierControl;
    if (e.modifiers() & Qt::AltModifier)
        modifiers |= ui::ModifierAlt;
    auto named = [modifiers](ui::Key key) { return ui::KeyPress::named(key, modifiers); };
    const int key = e.key();
    switch (key) {
    case Qt::Key_Escape:
        return named(ui::Key::Escape);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return named(ui::Key::Return);
    case Qt::Key_Tab:
        return named(ui::Key::Tab);
    // Qt reports Shift+Tab as its own key. It becomes Tab, with Shift set even if the modifiers
    // somehow lack it.
    case Qt::Key_Backtab: // Shift+Tab
        return ui::KeyPress::named(ui::Key::Tab, modifiers | ui::ModifierShift);
    case Qt::Key_Backspace:
        return named(ui::Key::Backspace);
    case Qt::Key_Delete:
        return named(ui::Key::Delete);
    case Qt::Key_Left:
        return named(ui::Key::Left);
    case Qt::Key_Right:
        return named(ui::Key::Right);
    case Qt::Key_Up:
        return named(ui::Key::Up);
    case Qt::Key_Down:
        return named(ui::Key::Down);
    case Qt::Key_PageUp:
        return named(ui::Key::PageUp);
    case Qt::Key_PageDown:
        return named(ui::Key::PageDown);
    case Qt::Key_Home:
        return named(ui::Key::Home);
    case Qt::Key_End:
        return named(ui::Key::End);
    case Qt::Key_F1:
        return named(ui::Key::F1);
    default:
        break;
    }
    // With Control or Alt held, Qt's text may be a control character, so letters and digits come
    // from the key code instead. Qt's letter codes run in order: Ctrl+Q gives 'a' + (Key_Q -
    // Key_A) = "q". Any other key with these modifiers is Other.
    if (modifiers & (ui::ModifierControl | ui::ModifierAlt)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return ui::KeyPress::character(std::string(1, char('a' + (key - Qt::Key_A))), modifiers);
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return ui::KeyPress::character(std::string(1, char('0' + (key - Qt::Key_0))), modifiers);
        return named(ui::Key::Other);
    }
    // Plain typing sends Qt's text as it is. Only its first character is tested: empty or
    // non-printable text, such as a lone control character, becomes Other.
    const QString text = e.text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return ui::KeyPress::character(text.toStdString(), modifiers);
    return named(ui::Key::Other);
}

// The desktop's clipboard as the general pasteboard.
class ClipboardStore : public ui::Pasteboard::Store {
  public:
    // Reads and writes the system clipboard's plain text as UTF-8 strings.
    std::string text() const override { return QGuiApplication::clipboard()->text().toStdString(); }
    void setText(const std::string& text) override {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    }
};

} // namespace

// Paints the host's window layer tree and turns Qt input into window calls. The handlers that
// change state end with the host's drain, so queued work, layout and animations follow each event.
class RootWindow : public QRasterWindow {
  public:
    explicit RootWindow(DesktopHost& host) : host_(host) {}

  protected:
    // The inner scope ends the painter before the vector state is cleared.
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            // The context covers the window in points. The device pixel ratio lets it draw at the
            // backing store's full density.
            auto ctx = gfx::qt::makePainterContext(
                &painter, gfx::Rect{0, 0, double(width()), double(height())}, devicePixelRatio());
            host_.window().layer().renderInContext(*ctx);
        }
        // What follows the painting runs with the vector registers as it needs them.
        foundation::clearUpperVectorState();
    }
    // framed_ makes the frame check run once, on the first exposure, when the frame margins first
    // exist.
    void exposeEvent(QExposeEvent* e) override {
        QRasterWindow::exposeEvent(e);
        // The window manager's frame is known once the window is shown: the frame too goes on the screen.
        if (isExposed() && !framed_) {
            framed_ = true;
            host_.keepFrameOnScreen();
        }
    }
    // With a minimum of 800 x 600 and a reported 700 x 650, the size becomes 800 x 650. Qt is
    // asked for that size, and layout uses it at once.
    void resizeEvent(QResizeEvent*) override {
        // A window manager keeps the window at its minimum; without one (or with one that does not) the
        // window asks for it again, and the screens are laid out at no less meanwhile.
        gfx::Size size{double(width()), double(height())};
        if (const auto& minimum = host_.options().minimumSize) {
            const gfx::Size least{std::max(size.width, minimum->width),
                                  std::max(size.height, minimum->height)};
            if (least != size) {
                size = least;
                resize(int(least.width), int(least.height));
            }
        }
        // The window shown at the size it was made with is no change of size: the screens keep what they
        // show for it (a help bubble is dismissed by a change).
        if (size != host_.window().bounds().size)
            host_.window().transitionToSize(size);
        host_.drain();
    }
    // The pointer is moved first so hover state is current before any click. Right and Back
    // buttons have their own actions. Other non-left buttons stop after the move, without a drain.
    void mousePressEvent(QMouseEvent* e) override {
        host_.window().pointerMoved(point(e->position()));
        if (e->button() == Qt::RightButton) {
            host_.window().secondaryClick(point(e->position()));
            host_.drain();
            return;
        }
        if (e->button() == Qt::BackButton) {
            host_.window().navigateBack();
            host_.drain();
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        host_.window().touchBegan(kMouseFinger, point(e->position()));
        host_.drain();
    }
    // Hover moves are always reported, but a touch moves only while the left button is held.
    void mouseMoveEvent(QMouseEvent* e) override {
        host_.window().pointerMoved(point(e->position()));
        if (!(e->buttons() & Qt::LeftButton))
            return;
        host_.window().touchMoved(kMouseFinger, point(e->position()));
        host_.drain();
    }
    // Only the left button's release ends the touch that its press began.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton)
            return;
        host_.window().touchEnded(kMouseFinger, point(e->position()));
        host_.drain();
    }
    // A pixel delta, as touchpads give, is used as it is. Otherwise the angle counts 120 per
    // notch, so one notch up (y = 120) scrolls -40 points. With Control held, the y angle alone
    // sets the pinch scale: a notch up gives 1.1, a notch down 1/1.1. Any wheel event without
    // Control ends a pinch that is under way. Shift swaps the axes, so a vertical wheel scrolls
    // sideways.
    void wheelEvent(QWheelEvent* e) override {
        // Wheel up (a positive angle) shows what is above: a negative scroll.
        QPoint pixels = e->pixelDelta();
        gfx::Size delta = !pixels.isNull() ? gfx::Size{-double(pixels.x()), -double(pixels.y())}
                                           : gfx::Size{-e->angleDelta().x() / 120.0 * kPointsPerNotch,
                                                       -e->angleDelta().y() / 120.0 * kPointsPerNotch};
        // Ctrl+wheel pinches: each notch scales by about 10%.
        if (e->modifiers() & Qt::ControlModifier) {
            host_.window().pinch(point(e->position()), std::pow(1.1, e->angleDelta().y() / 120.0));
            host_.drain();
            return;
        }
        host_.window().endPinch();
        if (e->modifiers() & Qt::ShiftModifier)
            std::swap(delta.width, delta.height);
        host_.window().scrollWheel(point(e->position()), delta);
        host_.drain();
    }
    // Letting go of Control ends a Ctrl+wheel pinch even when no wheel event follows.
    void keyReleaseEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Control)
            host_.window().endPinch();
    }
    void keyPressEvent(QKeyEvent* e) override {
        host_.window().pressKey(keyPressOf(*e));
        host_.drain();
    }
    // Input method text, its queries and file drops arrive through the generic event handler,
    // because Qt has no dedicated override for them here.
    bool event(QEvent* e) override {
        switch (e->type()) {
        // Only committed text is inserted; pre-edit text is ignored. The event is still taken and
        // drained.
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(e);
            if (!im->commitString().isEmpty())
                host_.window().insertText(im->commitString().toStdString());
            host_.drain();
            return true;
        }
        // The input method is enabled only when the first responder accepts key input. Its cursor
        // rectangle is the responder's whole bounds in window coordinates, not a caret. The query
        // is always accepted.
        case QEvent::InputMethodQuery: {
            auto* q = static_cast<QInputMethodQueryEvent*>(e);
            ui::View* responder = host_.window().firstResponder();
            bool takesText = dynamic_cast<ui::KeyInput*>(responder) != nullptr;
            if (q->queries() & Qt::ImEnabled)
                q->setValue(Qt::ImEnabled, takesText);
            if ((q->queries() & Qt::ImCursorRectangle) && responder) {
                gfx::Rect r = responder->convertRectToView(responder->bounds(), nullptr);
                q->setValue(Qt::ImCursorRectangle,
                            QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
            }
            if ((q->queries() & Qt::ImSurroundingText) && responder)
                q->setValue(Qt::ImSurroundingText, QString::fromStdString(responder->displayedText()));
            q->accept();
            return true;
        }
        // A drag is accepted only if it carries URLs, so other data shows as not droppable.
        case QEvent::DragEnter: {
            auto* d = static_cast<QDragEnterEvent*>(e);
            if (d->mimeData() && d->mimeData()->hasUrls())
                d->acceptProposedAction();
            return true;
        }
        // Each local file is handed to onFileHandedOver. Other URLs are skipped, and so is
        // everything when no handler is set; the drop is accepted either way.
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (!d->mimeData())
                return true;
            for (const QUrl& url : d->mimeData()->urls())
                if (url.isLocalFile() && host_.onFileHandedOver)
                    host_.onFileHandedOver(url.toLocalFile().toStdString());
            d->acceptProposedAction();
            host_.drain();
            return true;
        }
        default:
            return QRasterWindow::event(e);
        }
    }

  private:
    // Qt's logical pixels pass straight through as points.
    static gfx::Point point(QPointF p) { return {p.x(), p.y()}; }
    DesktopHost& host_;
    bool framed_ = false;
};

// Qt keeps references to argc and argv for the life of the application, so they live here beside
// it. name owns argv[0]'s characters, and argv[1] stays null as the terminator.
struct GuiApplication::Impl {
    int argc = 1;
    std::string name;
    char* argv[2] = {nullptr, nullptr};
    // Qt's widgets as well as its window: the file dialogs are widgets.
    std::unique_ptr<QApplication> application;
};

// The program name is the only command-line argument Qt sees.
GuiApplication::GuiApplication(const std::string& programName, const std::string& desktopFileName)
    : impl_(std::make_unique<Impl>()) {
    impl_->name = programName;
    impl_->argv[0] = impl_->name.data();
    impl_->application = std::make_unique<QApplication>(impl_->argc, impl_->argv);
    QGuiApplication::setApplicationName(QString::fromStdString(programName));
    // Ties the window to the installed desktop entry (its icon and name in the desktop's task list).
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktopFileName));
}

GuiApplication::~GuiApplication() = default;

// dialogsBefore is the file dialog service that was shared before ours; the destructor puts it
// back. Weak copies of alive let wakeups queued from other threads see that the host is gone.
struct DesktopHost::Impl {
    std::unique_ptr<RootWindow> window;
    std::unique_ptr<QtFileDialogService> dialogs;
    FileDialogService* dialogsBefore = nullptr;
    std::unique_ptr<QSocketNotifier> quitNotifier;
    QTimer timer;     // the next main-queue timer
    QTimer animation; // frames while animations run
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Dispatch's main thread and clock are set before any window exists. The size is fitted to the
// screen before the UI window and the Qt window take it. The previous shared dialog service is
// saved and replaced, and the main queue's wakeup is installed last.
DesktopHost::DesktopHost(DesktopOptions options)
    : options_(std::move(options)), clock_(std::make_shared<SteadyClock>()), impl_(std::make_unique<Impl>()) {
    dispatch::setMainThread();
    dispatch::setClock(clock_.get());
    ui::Application::shared().setClock(clock_);
    ui::Application::shared().setHost(this);
    gfx::setResourcesFolder(ui::Environment::shared().resourcesFolder);
    ui::Pasteboard::general().setStore(std::make_shared<ClipboardStore>());
    updateLargestScreenScale();
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, [] { updateLargestScreenScale(); });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, [] { updateLargestScreenScale(); });
    // The phone option ignores the requested size and uses 375 x 667 points.
    gfx::Size size = options_.phone ? gfx::Size{375, 667} : options_.size;
    // The first window fits the screen, and so may every smaller size down to its least.
    if (const auto room = screenRoom()) {
        size = within(size, *room);
        if (options_.minimumSize)
            options_.minimumSize = within(*options_.minimumSize, *room);
    }
    window_ = std::make_shared<ui::Window>(gfx::Rect{0, 0, size.width, size.height});
    window_->setBackgroundColor(gfx::Color::white());
    window_->setTraitCollection(ui::TraitCollection::forScreen(
        options_.phone ? ui::UserInterfaceIdiom::Phone : ui::UserInterfaceIdiom::Pad, size));
    window_->makeKeyAndVisible();
    window_->setMouseInput(true);
    impl_->window = std::make_unique<RootWindow>(*this);
    window_->setTitle(options_.title);
    impl_->window->setTitle(QString::fromStdString(options_.title));
    if (options_.minimumSize)
        impl_->window->setMinimumSize(
            QSize(int(options_.minimumSize->width), int(options_.minimumSize->height)));
    window_->onTitleChanged = [this](const std::string& title) {
        impl_->window->setTitle(QString::fromStdString(title));
    };
    // Qt sizes the native window here, and its resize event then lays out the UI window.
    impl_->window->resize(int(size.width), int(size.height));
    impl_->dialogs = std::make_unique<QtFileDialogService>(impl_->window.get());
    impl_->dialogsBefore = &FileDialogService::shared();
    FileDialogService::setShared(impl_->dialogs.get());
    // Single shot: drain starts it afresh for each next timer deadline.
    impl_->timer.setSingleShot(true);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] { drain(); });
    // 16 ms gives about 60 frames a second while animations run.
    impl_->animation.setInterval(16);
    QObject::connect(&impl_->animation, &QTimer::timeout, [this] { drain(); });
    // From any thread: a queued call into the event loop drains the main queue.
    auto* app = QCoreApplication::instance();
    // The wakeup may be called from any thread. The queued invocation posts the drain to the
    // application object's thread, the main one. A wakeup that arrives after the host is destroyed
    // finds alive expired and does nothing.
    dispatch::setMainQueueWakeup([this, app, alive = std::weak_ptr<bool>(impl_->alive)] {
        QMetaObject::invokeMethod(
            app,
            [this, alive] {
                if (!alive.expired())
                    drain();
            },
            Qt::QueuedConnection);
    });
}

// Order matters here. The title hook is cleared, and the previous dialog service is restored
// before ours is freed. With the wakeup removed and alive expired, pending queued calls do
// nothing. The main queue is drained while both windows still exist, and global registrations are
// cleared last.
DesktopHost::~DesktopHost() {
    window_->onTitleChanged = nullptr;
    FileDialogService::setShared(impl_->dialogsBefore);
    impl_->dialogs.reset();
    dispatch::setMainQueueWakeup({});
    impl_->alive.reset();
    dispatch::drainMainQueue();
    impl_->window.reset();
    window_.reset();
    ui::Pasteboard::general().setStore(nullptr);
    dispatch::setClock(nullptr);
    ui::Application::shared().setClock(nullptr);
    ui::Application::shared().setHost(nullptr);
}

// The Qt window as a QWindow pointer, passed out untyped.
void* DesktopHost::nativeWindow() const {
    return static_cast<QWindow*>(impl_->window.get());
}

void DesktopHost::show() {
    impl_->window->show();
}

// Room is the free screen area less the frame margins. A free area of 1920 x 1040 with a 30-point
// title bar and 1-point borders leaves 1918 x 1009, so a 2000 x 1100 window shrinks to that. Its
// minimum is lowered to fit too, then the frame is moved to the free area's top left if it pokes
// out. Nothing happens without a screen or frame, or if no room is left.
void DesktopHost::keepFrameOnScreen() {
    QWindow& native = *impl_->window;
    const QScreen* screen = native.screen();
    const QMargins frame = native.frameMargins();
    if (!screen || frame.isNull())
        return;
    const QRect free = screen->availableGeometry();
    const QSize room(free.width() - frame.left() - frame.right(),
                     free.height() - frame.top() - frame.bottom());
    if (room.isEmpty())
        return;
    const QSize fitted = native.size().boundedTo(room);
    if (fitted != native.size()) {
        const QSize least = native.minimumSize().boundedTo(room);
        options_.minimumSize = gfx::Size{double(least.width()), double(least.height())};
        native.setMinimumSize(least);
        native.resize(fitted);
    }
    if (!free.contains(native.frameGeometry()))
        native.setFramePosition(free.topLeft());
}

// A minimized window is restored first, since raising it alone would leave it minimized.
void DesktopHost::bringToFront() {
    if (impl_->window->windowStates() & Qt::WindowMinimized)
        impl_->window->showNormal();
    impl_->window->raise();
    impl_->window->requestActivate();
}

int DesktopHost::exec() {
    return QGuiApplication::exec();
}

void DesktopHost::close() {
    impl_->window->close();
}

void DesktopHost::quit() {
    QCoreApplication::quit();
}

// A new call replaces any earlier notifier. The notifier is disabled before quitting, so a
// descriptor that stays readable does not fire again.
void DesktopHost::quitWhenReadable(int fd) {
    impl_->quitNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(impl_->quitNotifier.get(), &QSocketNotifier::activated, [this] {
        impl_->quitNotifier->setEnabled(false);
        quit();
    });
}

double DesktopHost::now() const {
    return clock_->now();
}

// Up to 1000 passes of animation ticks, layout and main-queue work. It stops once a pass runs no
// queued work, since a pass may queue more. running reflects the last pass. The frame timer is
// started only when idle, so its 16 ms rhythm is not reset.
void DesktopHost::drain() {
    bool running = false;
    for (int pass = 0; pass < 1000; ++pass) {
        running = window_->layer().tickAnimations();
        window_->layoutIfNeeded();
        if (dispatch::drainMainQueue() == 0)
            break;
    }
    if (running && !impl_->animation.isActive())
        impl_->animation.start();
    if (!running)
        impl_->animation.stop();
    // A deadline 12.5 ms away starts the timer at ceil(12.5) = 13 ms. A past deadline clamps to 0.
    // With no finite deadline, the timer is left as it is.
    double deadline = dispatch::nextMainTimerDeadline();
    if (std::isfinite(deadline))
        impl_->timer.start(std::max(0, int(std::ceil((deadline - now()) * 1000))));
    impl_->window->requestUpdate();
    impl_->window->update();
}

// Runs real events for the given wall time, at most 10 ms of event processing between drains.
void DesktopHost::advance(double seconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        drain();
    }
}

// The predicate is checked after each drain. At the timeout it is checked once more, so a result
// reached on the last pass still counts.
bool DesktopHost::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        drain();
        if (predicate())
            return true;
        if (t.elapsed() >= qint64(timeoutSeconds * 1000))
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

// Idle means no animation with a finite end and no pending main-queue timer. It returns false once
// maxSeconds pass without reaching that.
bool DesktopHost::waitUntilIdle(double maxSeconds) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        drain();
        if (std::isinf(nextFiniteAnimationEnd(window_->layer())) && !impl_->timer.isActive())
            return true;
        if (t.elapsed() >= qint64(maxSeconds * 1000))
            return false;
    }
}

} // namespace host
