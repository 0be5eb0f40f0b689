// The menu item target of the macOS platform unit: its callback table is empty, so no menu item
// makes it run anything.

#include "foundation/video/NativeMacMenuItemTarget.h"
#include "foundation/video/avfoundation/AppKitApi.h"
#include "foundation/video/avfoundation/DispatchApi.h"
#include "foundation/video/avfoundation/LayerControls.h"

#include <gtest/gtest.h>

namespace
{
namespace layer = AVFoundationLayer;

void countRun (void* context)
{
    ++*static_cast<int*> (context);
}

TEST (NativeMacMenuItemTarget, MenuItemsOfAnyTagQueueNothing)
{
    // The main queue of the layer does run what is queued on it.
    int runs = 0;
    dispatch_async_f (dispatch_get_main_queue(), &runs, countRun);
    ASSERT_EQ (layer::pendingMainQueueWork(), 1);
    ASSERT_EQ (layer::runMainQueue(), 1);
    ASSERT_EQ (runs, 1);

    const int objectsBefore = layer::liveObjects();
    NativeMacMenuItemTarget* target = [[NativeMacMenuItemTarget alloc] init];

    for (const NSInteger tag : { NSInteger { 0 }, NSInteger { 1 }, NSInteger { 42 }, NSInteger { -1 } })
    {
        NSMenuItem* item = [[NSMenuItem alloc] init];
        [item setTag:tag];
        [target menuItemSelected:item];
        [item release];
        EXPECT_EQ (layer::pendingMainQueueWork(), 0) << "tag " << tag;
    }

    EXPECT_EQ (layer::runMainQueue(), 0);
    [target release];
    EXPECT_EQ (layer::liveObjects(), objectsBefore);
}
} // namespace
