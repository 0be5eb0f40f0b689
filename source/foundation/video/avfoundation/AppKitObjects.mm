#include "foundation/video/avfoundation/AppKitApi.h"

@implementation NSMenuItem
- (NSInteger)tag
{
    return tag;
}
- (void)setTag:(NSInteger)newTag
{
    tag = newTag;
}
@end
