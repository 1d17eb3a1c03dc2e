/*
 * Forwards each change of the visible area to onVisibleAreaChanged.
 */
#include "toolkit/LambdaViewport.h"

void LambdaViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    onVisibleAreaChanged(newVisibleArea);
}
