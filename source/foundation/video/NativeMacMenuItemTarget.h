#pragma once

// The action target for native macOS menu items, in the macOS platform unit of the video frame
// reader. Objective-C++ only.

#include <juce_core/juce_core.h>

#if JUCE_MAC
#import <Foundation/Foundation.h>
#else
#include "foundation/video/avfoundation/FoundationApi.h"
#endif

/** Runs the callback registered for the sender's tag later on the main queue; nothing when the
    tag has none. The table of callbacks starts empty and nothing here adds to it. */
@interface NativeMacMenuItemTarget : NSObject
- (void)menuItemSelected:(id)sender;
@end
