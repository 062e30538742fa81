// The animation engine's queue, tick and application of values, single-threaded on the main queue.
#include "plot/foundation/CPTAnimation.h"

#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// Fixed step of the engine's clock per tick. The clock moves only when a tick runs, not by
// measured time, so a late timer firing stretches an animation instead of skipping ahead.
constexpr double kTick = 1.0 / 60.0;

// What a tick leaves to do after its pass: tell a delegate of a cancellation, or apply a value.
struct Pending {
    // Set for a cancellation, with parameters left empty. Otherwise it is null and parameters
    // holds the value to apply, which the apply loop then reads without a check.
    std::shared_ptr<CPTAnimationOperation> cancelled;
    std::optional<CPTAnimationParameters> parameters;
};

// Compares the object pointers, not the objects' values: two distinct objects with the same
// property name never replace each other.
bool sameProperty(const CPTAnimationOperation& a, const CPTAnimationOperation& b) {
    return a.boundObject() == b.boundObject() && a.boundGetter() == b.boundGetter() &&
           a.boundSetter() == b.boundSetter();
}

// Lets the macro-generated overloads pass the freshly made period to the overload that takes a
// period.
template <class Period>
std::shared_ptr<CPTAnimationOperation>
animateWith(const std::shared_ptr<CPTAnimatable>& object, std::string_view property, Period&& period,
            CPTAnimationCurve curve, const std::shared_ptr<CPTAnimationDelegate>& delegate) {
    return CPTAnimation::animate(object, property, std::forward<Period>(period), curve, delegate);
}

} // namespace

// --- operation

CPTAnimationOperation::CPTAnimationOperation()
    : CPTAnimationOperation(std::make_shared<CPTAnimationPeriod>(), CPTAnimationCurveDefault, nullptr,
                            "init") {
    // The delegated constructor derives "setInit:" from the property name; this overwrites it so
    // that getter and setter both read "init".
    boundSetter_ = "init";
}

// boundSetter_ is built from boundGetter_, not from property, which has already been moved from.
// This depends on boundGetter_ being declared before boundSetter_.
CPTAnimationOperation::CPTAnimationOperation(std::shared_ptr<CPTAnimationPeriod> period,
                                             CPTAnimationCurve curve, std::shared_ptr<CPTAnimatable> object,
                                             std::string property)
    : period_(std::move(period)), animationCurve_(curve), boundObject_(std::move(object)),
      boundGetter_(std::move(property)), boundSetter_(CPTAnimation::setterFromProperty(boundGetter_)) {}

// hasDelegate_ keeps whether a delegate was given even after the weak reference expires, so the
// queueing decision does not change with the delegate's lifetime.
void CPTAnimationOperation::setDelegate(const std::shared_ptr<CPTAnimationDelegate>& delegate) {
    delegate_ = delegate;
    hasDelegate_ = delegate != nullptr;
}

// Prints "(null)" for a missing object or period instead of failing.
std::string CPTAnimationOperation::description() const {
    const std::string object = boundObject_ ? boundObject_->animationDescription() : "(null)";
    const std::string period = period_ ? period_->description() : "(null)";
    return "<" + CPTObjectDescription("CPTAnimationOperation", this) + " animate " + object + " " +
           boundGetter_ + " with period " + period + ">";
}

// --- engine

CPTAnimation::CPTAnimation() = default;

// Nothing is sent at the end: delegates may be gone before the engine is.
CPTAnimation::~CPTAnimation() {
    // The timer's callback captures this, so stopping it here keeps update from running on a
    // destroyed engine.
    cancelTimer();
}

CPTAnimation& CPTAnimation::sharedInstance() {
    static CPTAnimation* engine = new CPTAnimation(); // lives as long as the process; never destroyed
    return *engine;
}

std::shared_ptr<CPTAnimationOperation>
CPTAnimation::animate(const std::shared_ptr<CPTAnimatable>& object, std::string_view property,
                      const std::shared_ptr<CPTAnimationPeriod>& period, CPTAnimationCurve curve,
                      const std::shared_ptr<CPTAnimationDelegate>& delegate) {
    auto operation = std::make_shared<CPTAnimationOperation>(period, curve, object, std::string(property));
    // Set before queueing, because addAnimationOperation decides on hasDelegate whether to queue
    // the operation.
    operation->setDelegate(delegate);
    return sharedInstance().addAnimationOperation(operation);
}

// An empty name gives "set:". The cast to unsigned char keeps toupper defined for bytes above 127.
std::string CPTAnimation::setterFromProperty(std::string_view property) {
    std::string name(property);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return "set" + name + ":";
}

// Each expansion defines the full form for one value kind: the period is built by the named
// factory and then queued through the period overload. The shorter forms in the header forward
// here with delay 0.
#define CPT_ANIMATE_FULL_FORM(Type, factory)                                                                 \
    std::shared_ptr<CPTAnimationOperation> CPTAnimation::animate(                                            \
        const std::shared_ptr<CPTAnimatable>& object, std::string_view property, Type from, Type to,         \
        double duration, double delay, CPTAnimationCurve curve,                                              \
        const std::shared_ptr<CPTAnimationDelegate>& delegate) {                                             \
        return animateWith(object, property, CPTAnimationPeriod::factory(from, to, duration, delay), curve,  \
                           delegate);                                                                        \
    }

CPT_ANIMATE_FULL_FORM(CGFloat, periodWithStart)
CPT_ANIMATE_FULL_FORM(CGPoint, periodWithStartPoint)
CPT_ANIMATE_FULL_FORM(CGSize, periodWithStartSize)
CPT_ANIMATE_FULL_FORM(const CGRect&, periodWithStartRect)
CPT_ANIMATE_FULL_FORM(NSDecimal, periodWithStartDecimal)
CPT_ANIMATE_FULL_FORM(const foundation::Value&, periodWithStartNumber)
CPT_ANIMATE_FULL_FORM(const std::shared_ptr<CPTPlotRange>&, periodWithStartPlotRange)

#undef CPT_ANIMATE_FULL_FORM

std::shared_ptr<CPTAnimationOperation>
CPTAnimation::addAnimationOperation(const std::shared_ptr<CPTAnimationOperation>& operation) {
    // A null operation is returned as is and nothing is queued.
    if (!operation)
        return operation;
    const auto& period = operation->period();
    // An operation with no delegate whose start equals its end is handed back unqueued, since
    // applying it would change nothing.
    const bool changes = operation->boundObject() && period && !period->startEqualsEnd();
    if (operation->hasDelegate() || changes) {
        operations_.push_back(operation);
        // The timer is created only when absent. update drops it once the queue empties, and this
        // restarts it.
        if (!timer_)
            startTimer();
    }
    return operation;
}

void CPTAnimation::removeAnimationOperation(const std::shared_ptr<CPTAnimationOperation>& operation) {
    // Only flags the operation. It stays in the queue until the next tick removes it and tells its
    // delegate.
    if (operation)
        operation->setCanceled(true);
}

void CPTAnimation::removeAllAnimationOperations() {
    // Flags only the operations queued now; any added afterwards are untouched.
    for (const auto& operation : operations_)
        operation->setCanceled(true);
}

std::shared_ptr<CPTAnimationOperation>
CPTAnimation::operationWithIdentifier(const foundation::Value& identifier) const {
    // Returns the first match in queue order. This may be an operation that is cancelled but not
    // yet removed by a tick.
    for (const auto& operation : operations_) {
        if (operation->identifier() == identifier)
            return operation;
    }
    return nullptr;
}

CPTTimingFunction CPTAnimation::timingFunctionForAnimationCurve(CPTAnimationCurve curve) const {
    // Substitutes only once. If the default curve is itself set to the default value, the range
    // check below rejects it and no function is returned.
    if (curve == CPTAnimationCurveDefault)
        curve = defaultAnimationCurve_;
    if (curve < 1 || curve > static_cast<std::int64_t>(CPTTimingFunctionTable.size()))
        return nullptr;
    // Curves count from 1, so curve 1 reads table entry 0.
    return CPTTimingFunctionTable[static_cast<std::size_t>(curve - 1)];
}

void CPTAnimation::startTimer() {
    // Runs on the main queue, so update never overlaps with calls made on the main thread.
    timer_ = std::make_unique<dispatch::TimerSource>(dispatch::mainQueue(), kTick, [this] { update(); });
    timer_->resume();
}

void CPTAnimation::cancelTimer() {
    // Cancels the source before dropping it, so it stops firing before the owning pointer goes
    // away.
    if (timer_)
        timer_->cancel();
    timer_.reset();
}

void CPTAnimation::update() {
    // The clock moves before any time is computed. An operation queued at offset 0 sees now = 1/60
    // on its first tick.
    timeOffset_ += kTick;
    const double now = timeOffset_;
    std::vector<std::shared_ptr<CPTAnimationOperation>> expired;
    std::vector<Pending> pending;

    // One pass works out what to do; nothing is applied until the pass is over, so setters and
    // delegates that queue or cancel animations never change the list being walked.
    for (const auto& operation : operations_) {
        const auto& period = operation->period();
        const auto& object = operation->boundObject();
        // NaN means the operation cannot start this tick; the check further down skips it.
        double startTime = std::numeric_limits<double>::quiet_NaN();
        try {
            if (!operation->isCanceled() && period) {
                // A NaN delay waits until the object can give a start value, then fixes the delay
                // so that the start is now. For example, startOffset 0.5 and now 0.8 give delay
                // 0.3 and start 0.8.
                if (std::isnan(period->delay())) {
                    if (object && period->canStartWithValueFromObject(*object, operation->boundGetter())) {
                        period->setDelay(now - period->startOffset());
                        startTime = now;
                    }
                } else {
                    startTime = period->startOffset() + period->delay();
                }
            }
        } catch (const std::exception&) {
            // A throwing period cancels the operation. The check just below then removes it this
            // same tick and queues the cancellation notice.
            operation->setCanceled(true);
        }
        if (operation->isCanceled()) {
            expired.push_back(operation);
            pending.push_back(Pending{operation, std::nullopt});
            continue;
        }
        // Not started yet, or not due yet.
        if (std::isnan(startTime) || startTime > now)
            continue;
        const CPTTimingFunction timing = timingFunctionForAnimationCurve(operation->animationCurve());
        // With no object or no timing function, the operation is skipped this tick and stays
        // queued.
        if (!object || !timing)
            continue;

        // True on the first tick that applies the operation, which is the tick that sends
        // animationDidStart.
        const bool started = std::find(running_.begin(), running_.end(), operation) == running_.end();
        if (started) {
            // A new animation of a property replaces the older ones.
            for (const auto& other : running_) {
                // Other operations flagged here are removed at a tick. Those later in the queue
                // are removed in this pass; those earlier in the queue wait until the next tick.
                if (sameProperty(*other, *operation))
                    other->setCanceled(true);
            }
            running_.push_back(operation);
        }
        if (operation->isCanceled())
            continue;

        CPTAnimationParameters parameters;
        parameters.operation = operation;
        parameters.started = started;
        try {
            // An empty start value is read from the object on the first applied tick.
            if (std::holds_alternative<std::monostate>(period->startValue()))
                period->setStartValueFromObject(*object, operation->boundGetter());
            const double duration = period->duration();
            // A duration that is not a number ends the animation at once. The finishing tick applies
            // the end value: a period of duration 0 that waited for its start has elapsed 0 there,
            // where the curves give 0.
            const bool finished = now >= startTime + duration || std::isnan(duration);
            double progress = finished ? 1 : timing(now - startTime, duration);
            // A NaN from the curve jumps to the end value, but the operation finishes only once
            // the clock passes its end.
            if (std::isnan(progress))
                progress = 1;
            parameters.value = period->tweenedValueForProgress(progress);
            parameters.finished = finished ? 1 : 0;
        } catch (const std::exception&) {
            operation->setCanceled(true);
            // Nothing is applied this tick. The operation stays queued and cancelled, so the next
            // tick removes it and notifies the delegate.
            continue;
        }
        if (period->valueClass() != CPTAnimationPeriod::ValueClass::none)
            parameters.valueClass = period->valueClass();
        // Removed after the pass, but its final value is still applied below.
        if (parameters.finished)
            expired.push_back(operation);
        pending.push_back(Pending{nullptr, std::move(parameters)});
    }

    auto isExpired = [&expired](const std::shared_ptr<CPTAnimationOperation>& operation) {
        return std::find(expired.begin(), expired.end(), operation) != expired.end();
    };
    // Removal happens before any setter or delegate runs. If the queue empties, the timer stops,
    // and an animation added from a callback restarts it through addAnimationOperation.
    std::erase_if(running_, isExpired);
    std::erase_if(operations_, isExpired);
    if (operations_.empty())
        cancelTimer();

    // Notices and values go out in queue order. Cancelled operations are already out of the lists
    // when their delegates hear of it.
    for (const auto& item : pending) {
        if (item.cancelled) {
            if (auto delegate = item.cancelled->delegate())
                delegate->animationCancelled(*item.cancelled);
            continue;
        }
        updateWithParameters(*item.parameters);
    }
}

void CPTAnimation::updateWithParameters(const CPTAnimationParameters& parameters) {
    CPTAnimationOperation& operation = *parameters.operation;
    // Skips an operation cancelled after its value was worked out, either replaced later in the
    // same pass or cancelled by an earlier callback in this loop. Any queued one is reported on a
    // later tick.
    if (operation.isCanceled())
        return;
    try {
        auto delegate = operation.delegate();
        if (parameters.started && delegate)
            delegate->animationDidStart(operation);
        if (delegate)
            delegate->animationWillUpdate(operation);
        // Any exception here, from the property lookup, the setter or a delegate, lands in the
        // catch below.
        CPTRequireAnimationProperty(*operation.boundObject(), operation.boundGetter()).set(parameters.value);
        // Read again so that a delegate replaced through setDelegate in the calls above receives
        // the later callbacks.
        delegate = operation.delegate();
        if (delegate)
            delegate->animationDidUpdate(operation);
        // Sent only after the final value was set without an exception.
        if (parameters.finished && delegate)
            delegate->animationDidFinish(operation);
    } catch (const std::exception&) {
        // Removed by the next tick, which tells the delegate.
        operation.setCanceled(true);
    }
}

std::string CPTAnimation::description() const {
    // The active count includes cancelled operations not yet removed. The running count is those
    // applied at least once.
    return "<" + CPTObjectDescription("CPTAnimation", this) +
           " timeOffset: " + CPTFormatGeneral(timeOffset_) + "; " + std::to_string(operations_.size()) +
           " active and " + std::to_string(running_.size()) + " running operations>";
}
