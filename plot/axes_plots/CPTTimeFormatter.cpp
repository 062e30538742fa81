// Seconds to date texts.
#include "plot/axes_plots/CPTTimeFormatter.h"

#include <cmath>

// With no formatter given, the formatter is created with both of its styles set to Medium.
CPTTimeFormatter::CPTTimeFormatter()
    : CPTTimeFormatter(std::make_shared<foundation::DateFormatter>(
          foundation::DateFormatter::Style::Medium, foundation::DateFormatter::Style::Medium)) {}

CPTTimeFormatter::CPTTimeFormatter(std::shared_ptr<foundation::DateFormatter> dateFormatter)
    : dateFormatter_(std::move(dateFormatter)) {}

std::optional<std::string> CPTTimeFormatter::stringForObjectValue(const foundation::Value& value) const {
    if (!value.isNumber() || !dateFormatter_)
        return std::nullopt;
    // The number counts seconds from referenceDate_ when one is set, otherwise from
    // kPlatformReferenceDate. For example, 60 with a reference date of 1000 formats 1060.
    const double seconds = value.toDouble() + referenceDate_.value_or(kPlatformReferenceDate);
    // A NaN or overflowing sum gives no text instead of being passed to the formatter.
    if (!std::isfinite(seconds))
        return std::nullopt;
    std::string text = dateFormatter_->format(seconds);
    if (text.empty())
        return std::nullopt;
    return text;
}

std::shared_ptr<CPTTimeFormatter> CPTTimeFormatter::copy() const {
    // The copy holds the same shared date formatter object, so changing that formatter's settings
    // affects both.
    auto copy = std::make_shared<CPTTimeFormatter>(dateFormatter_);
    copy->setReferenceDate(referenceDate_);
    return copy;
}
