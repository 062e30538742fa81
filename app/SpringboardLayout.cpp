// The Workspaces grids' layout: the flow's places, with the delete badge shown in deletion mode.
#include "app/SpringboardLayout.h"

bool SpringboardLayoutAttributes::isEqual(const ui::CollectionViewLayoutAttributes& other) const {
    if (&other == this)
        return true;
    // The cast alone would also accept a subclass, so the typeid test is what limits equality to
    // this exact class. The cast is still needed to read the other side's badge flag. The base
    // comparison covers everything but that flag.
    auto* same = dynamic_cast<const SpringboardLayoutAttributes*>(&other);
    return same && typeid(other) == typeid(*this) && CollectionViewLayoutAttributes::isEqual(other) &&
           same->deleteButtonHidden == deleteButtonHidden;
}

SpringboardLayout::SpringboardLayout() {
    itemSize = {144, 144};
    minimumInteritemSpacing = 48;
    minimumLineSpacing = 48;
    scrollDirection = ui::ScrollDirection::Horizontal;
    sectionInset = {32, 32, 32, 32};
}

// Nothing is cached. The delegate is asked each time attributes are handed out, so a change of
// deletion mode shows up on the next layout pass with no state kept in the layout.
bool SpringboardLayout::isDeletionModeOn() const {
    ui::CollectionView* view = collectionView();
    if (!view)
        return false;
    auto* delegate = dynamic_cast<SpringboardLayoutDelegate*>(view->collectionDelegate());
    if (!delegate)
        return false;
    // The delegate's method takes a non-const layout, while this query is const.
    return delegate->isDeletionModeActiveForCollectionView(*view, const_cast<SpringboardLayout&>(*this));
}

void SpringboardLayout::markBadges(const ui::LayoutAttributesPtr& attributes, bool deletionMode) const {
    // Attributes of any other class are returned untouched.
    if (auto* a = dynamic_cast<SpringboardLayoutAttributes*>(attributes.get()))
        a->deleteButtonHidden = !deletionMode;
}

ui::LayoutAttributesPtr SpringboardLayout::layoutAttributesForItemAtIndexPath(ui::IndexPath indexPath) const {
    auto attributes = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (attributes)
        markBadges(attributes, isDeletionModeOn());
    return attributes;
}

std::vector<ui::LayoutAttributesPtr>
SpringboardLayout::layoutAttributesForElementsInRect(const ui::Rect& rect) const {
    auto all = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    // The delegate is asked once per call, so every item in the rect gets the same badge state,
    // even if the mode changes while the loop runs.
    const bool deletionMode = isDeletionModeOn();
    for (const auto& attributes : all)
        markBadges(attributes, deletionMode);
    return all;
}
