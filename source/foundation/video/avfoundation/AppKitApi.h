#pragma once

// The one AppKit class the macOS platform code meets, for systems without AppKit: a menu item
// that sends its action with itself as the sender.

#include "foundation/video/avfoundation/FoundationApi.h"

@interface NSMenuItem : NSObject {
    NSInteger tag;
}
- (NSInteger)tag;
- (void)setTag:(NSInteger)newTag;
@end
