// The shared device-RGB colour space and its (empty) archive.
#include "plot/foundation/CPTColorSpace.h"

#include "plot/foundation/CPTArchiving.h"

const std::shared_ptr<CPTColorSpace>& CPTColorSpace::genericRGBSpace() {
    // Built once on the first call; every call returns this same object.
    static const std::shared_ptr<CPTColorSpace> shared = std::make_shared<CPTColorSpace>(Model::DeviceRGB);
    return shared;
}

void CPTColorSpace::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    encodeCGColorSpace(coder, "CPTColorSpace.cgColorSpace");
}

std::shared_ptr<CPTColorSpace> CPTColorSpace::colorSpaceWithCoder(foundation::KeyedUnarchiver& coder) {
    // The decoded space is not used. A fresh device-RGB instance is returned instead of the shared
    // one, so a decoded space is a different object from genericRGBSpace().
    newCGColorSpaceDecodeForKey(coder, "CPTColorSpace.cgColorSpace");
    if (coder.failed())
        return nullptr;
    return std::make_shared<CPTColorSpace>(Model::DeviceRGB);
}

void CPTColorSpace::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    CPTEncodeObject(coder, *this, className(), key);
}

std::shared_ptr<CPTColorSpace> CPTColorSpace::decodeForKey(foundation::KeyedUnarchiver& coder,
                                                           std::string_view key) {
    // Accepts only the name "CPTColorSpace".
    return CPTDecodeObject(coder, key, {className()}, colorSpaceWithCoder);
}
