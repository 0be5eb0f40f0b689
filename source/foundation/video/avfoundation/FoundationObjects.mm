// The layer's Foundation classes. Instances keep no C++ objects with constructors as instance
// variables: the runtime here runs no C++ constructors or destructors for them.

#include "foundation/video/avfoundation/FoundationApi.h"
#include "foundation/video/avfoundation/LayerState.h"

#include <objc/runtime.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace state = AVFoundationLayer::state;

namespace
{
thread_local NSAutoreleasePool* innermostPool = nil;

id* copyObjects (const id* objects, NSUInteger count, bool retainThem)
{
    if (count == 0)
        return nullptr;

    auto* copy = static_cast<id*> (std::calloc (count, sizeof (id)));

    for (NSUInteger i = 0; i < count; ++i)
        copy[i] = retainThem ? [objects[i] retain] : objects[i];

    return copy;
}

void releaseObjects (id* objects, NSUInteger count)
{
    for (NSUInteger i = 0; i < count; ++i)
        [objects[i] release];

    std::free (objects);
}
} // namespace

@implementation NSObject
+ (id)alloc
{
    NSObject* object = class_createInstance (self, 0);
    object->references = 1;
    state::ledger.objectCreated();
    return object;
}

+ (Class)class
{
    return self;
}

- (id)init
{
    return self;
}

- (id)retain
{
    state::retained();
    __atomic_add_fetch (&references, 1, __ATOMIC_RELAXED);
    return self;
}

- (oneway void)release
{
    state::released();

    if (__atomic_sub_fetch (&references, 1, __ATOMIC_ACQ_REL) == 0)
        [self dealloc];
}

- (id)autorelease
{
    if (innermostPool == nil)
    {
        state::misuse ("autorelease without a pool: the object leaks");
        return self;
    }

    [innermostPool addObject:self];
    return self;
}

- (NSUInteger)retainCount
{
    return __atomic_load_n (&references, __ATOMIC_RELAXED);
}

- (void)dealloc
{
    state::ledger.objectDestroyed();
    object_dispose (self);
}

- (BOOL)isEqual:(id)other
{
    return other == self;
}
- (NSUInteger)hash
{
    return reinterpret_cast<NSUInteger> (self);
}

- (BOOL)isKindOfClass:(Class)aClass
{
    for (Class c = object_getClass (self); c != Nil; c = class_getSuperclass (c))
        if (c == aClass)
            return YES;

    return NO;
}
@end

@implementation NSAutoreleasePool
- (id)init
{
    if ((self = [super init]) != nil)
    {
        pending = new std::vector<id>();
        outer = innermostPool;
        innermostPool = self;
    }
    return self;
}

- (void)addObject:(id)object
{
    static_cast<std::vector<id>*> (pending)->push_back (object);
}

- (void)drain
{
    if (innermostPool != self)
        state::misuse ("a pool drained while an inner pool is still open");

    auto* objects = static_cast<std::vector<id>*> (pending);

    // Releasing may autorelease more into this pool; drain until it stays empty.
    while (! objects->empty())
    {
        std::vector<id> batch;
        batch.swap (*objects);

        for (id object : batch)
            [object release];
    }

    innermostPool = outer;
    delete objects;
    pending = nullptr;
    [super release];
}

- (oneway void)release
{
    [self drain];
}
- (id)retain
{
    state::misuse ("a pool cannot be retained");
    return self;
}
@end

@implementation NSString
+ (id)stringWithUTF8String:(const char*)text
{
    return [[[self alloc] initWithUTF8String:text] autorelease];
}

- (id)initWithUTF8String:(const char*)text
{
    if (text == nullptr)
    {
        [self release];
        return nil;
    }

    if ((self = [super init]) != nil)
    {
        length = std::strlen (text);
        characters = static_cast<char*> (std::malloc (length + 1));
        std::memcpy (characters, text, length + 1);
    }
    return self;
}

- (void)dealloc
{
    std::free (characters);
    [super dealloc];
}

- (const char*)UTF8String
{
    return characters;
}
- (NSUInteger)length
{
    return length;
}

- (BOOL)isEqualToString:(NSString*)other
{
    return other != nil && other->length == length && std::memcmp (other->characters, characters, length) == 0;
}

- (BOOL)isEqual:(id)other
{
    return [other isKindOfClass:[NSString class]] && [self isEqualToString:other];
}

- (NSUInteger)hash
{
    NSUInteger h = 5381;
    for (NSUInteger i = 0; i < length; ++i)
        h = h * 33 + static_cast<unsigned char> (characters[i]);
    return h;
}
@end

@implementation NSNumber
+ (NSNumber*)numberWithUnsignedInt:(unsigned int)value
{
    return [[[self alloc] initWithUnsignedInt:value] autorelease];
}

- (id)initWithUnsignedInt:(unsigned int)value
{
    if ((self = [super init]) != nil)
        number = value;
    return self;
}

- (unsigned int)unsignedIntValue
{
    return static_cast<unsigned int> (number);
}

- (BOOL)isEqual:(id)other
{
    return [other isKindOfClass:[NSNumber class]] && static_cast<NSNumber*> (other)->number == number;
}

- (NSUInteger)hash
{
    return static_cast<NSUInteger> (number);
}
@end

@implementation NSArray
+ (id)arrayWithObjects:(const id*)objects count:(NSUInteger)n
{
    return [[[self alloc] initWithObjects:objects count:n] autorelease];
}

- (id)initWithObjects:(const id*)objects count:(NSUInteger)n
{
    if ((self = [super init]) != nil)
    {
        items = copyObjects (objects, n, true);
        count = n;
    }
    return self;
}

- (void)dealloc
{
    releaseObjects (items, count);
    [super dealloc];
}

- (NSUInteger)count
{
    return count;
}

- (id)objectAtIndex:(NSUInteger)index
{
    if (index >= count)
    {
        state::misuse ("array index out of range");
        return nil;
    }
    return items[index];
}
@end

@implementation NSDictionary
+ (id)dictionaryWithObject:(id)object forKey:(id)key
{
    return [[[self alloc] initWithObjects:&object forKeys:&key count:1] autorelease];
}

- (id)initWithObjects:(const id*)objects forKeys:(const id*)someKeys count:(NSUInteger)n
{
    if ((self = [super init]) != nil)
    {
        keys = copyObjects (someKeys, n, true);
        values = copyObjects (objects, n, true);
        count = n;
    }
    return self;
}

- (void)dealloc
{
    releaseObjects (keys, count);
    releaseObjects (values, count);
    [super dealloc];
}

- (NSUInteger)count
{
    return count;
}

- (id)objectForKey:(id)key
{
    for (NSUInteger i = 0; i < count; ++i)
        if ([keys[i] isEqual:key])
            return values[i];

    return nil;
}
@end

@implementation NSError
+ (id)errorWithDomain:(NSString*)errorDomain code:(NSInteger)errorCode userInfo:(NSDictionary*)userInfo
{
    (void) userInfo; // nothing here reads it
    NSError* made = [[self alloc] init];
    made->domain = [errorDomain retain];
    made->code = errorCode;
    return [made autorelease];
}

- (void)dealloc
{
    [domain release];
    [super dealloc];
}

- (NSString*)domain
{
    return domain;
}
- (NSInteger)code
{
    return code;
}
@end

@implementation NSURL
+ (NSURL*)fileURLWithPath:(NSString*)filePath
{
    if (filePath == nil || [filePath length] == 0 || [filePath UTF8String][0] != '/')
    {
        state::misuse ("a file URL needs an absolute path");
        return nil;
    }

    NSURL* made = [[self alloc] init];
    made->path = [filePath retain];
    return [made autorelease];
}

- (void)dealloc
{
    [path release];
    [super dealloc];
}

- (BOOL)isFileURL
{
    return YES;
}
- (NSString*)path
{
    return path;
}
@end
