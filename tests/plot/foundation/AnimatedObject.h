// An object with one animatable property of each value kind, recording every value it is set to, and
// a property whose setter refuses every value.
#pragma once

#include "plot/foundation/CPTAnimationValue.h"

#include <stdexcept>
#include <vector>

// Every property handed out reads and writes a field of this object, and each write through those
// properties is appended to sets. Tests can therefore check both the final field and every value
// the engine applied, in order.
struct AnimatedObject : CPTAnimatable {
    CGFloat number = 0;
    CGPoint point;
    CGSize size;
    CGRect rect;
    NSDecimal decimal;
    foundation::Value boxed = 0.0;
    std::shared_ptr<CPTPlotRange> range = CPTPlotRange::plotRangeWithLocation(0.0, 1.0);
    // Each entry is tagged with the property's own type, so a test reads it back with std::get of
    // that type.
    std::vector<CPTAnimationValue> sets;

    // An unknown name gives nullopt. "refusing" reads number, but its setter throws before
    // anything is written or recorded.
    std::optional<CPTAnimationProperty> animationPropertyNamed(std::string_view name) override {
        if (name == "number")
            return entry<CGFloat>(number);
        if (name == "point")
            return entry<CGPoint>(point);
        if (name == "size")
            return entry<CGSize>(size);
        if (name == "rect")
            return entry<CGRect>(rect);
        if (name == "decimal")
            return entry<NSDecimal>(decimal);
        if (name == "boxed")
            return entry<foundation::Value>(boxed);
        if (name == "range")
            return entry<std::shared_ptr<CPTPlotRange>>(range);
        if (name == "refusing")
            return CPTAnimationPropertyOf<CGFloat>(
                [this] { return number; }, [](const CGFloat&) { throw std::runtime_error("refused"); });
        return std::nullopt;
    }

  private:
    // The getter and setter capture field and this by reference, so the property is only usable
    // while this object lives.
    template <class T> CPTAnimationProperty entry(T& field) {
        return CPTAnimationPropertyOf<T>([&field] { return field; },
                                         [this, &field](const T& value) {
                                             field = value;
                                             sets.emplace_back(std::in_place_type<T>, value);
                                         });
    }
};
