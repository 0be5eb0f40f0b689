#pragma once

// The few Foundation classes that the macOS video code uses, for systems without Foundation.
// Manual reference counting as on the platform: alloc gives an object with one reference that
// the caller releases; the other class methods give an autoreleased object, released when the
// innermost NSAutoreleasePool of the thread drains. Objective-C++ only.

#include <objc/objc.h>

#include <cstddef>
#include <cstdint>

typedef long NSInteger;
typedef unsigned long NSUInteger;

__attribute__ ((objc_root_class))
@interface NSObject {
    Class isa;
    NSUInteger references;
}
+ (id)alloc;
+ (Class)class;
- (id)init;
- (id)retain;
- (oneway void)release;
- (id)autorelease;
- (NSUInteger)retainCount;
/** Frees the object; called by the last release, never directly except as [super dealloc]. */
- (void)dealloc;
- (BOOL)isEqual:(id)other;
- (NSUInteger)hash;
- (BOOL)isKindOfClass:(Class)aClass;
@end

/** Collects autoreleased objects of its thread until drained; pools nest. */
@interface NSAutoreleasePool : NSObject {
    void* pending;
    NSAutoreleasePool* outer;
}
- (void)addObject:(id)object;
- (void)drain;
@end

@interface NSString : NSObject {
    char* characters;
    NSUInteger length;
}
+ (id)stringWithUTF8String:(const char*)text;
- (id)initWithUTF8String:(const char*)text;
- (const char*)UTF8String;
- (NSUInteger)length;
- (BOOL)isEqualToString:(NSString*)other;
@end

@interface NSNumber : NSObject {
    unsigned long long number;
}
+ (NSNumber*)numberWithUnsignedInt:(unsigned int)value;
- (id)initWithUnsignedInt:(unsigned int)value;
- (unsigned int)unsignedIntValue;
@end

@interface NSArray : NSObject {
    id* items;
    NSUInteger count;
}
+ (id)arrayWithObjects:(const id*)objects count:(NSUInteger)count;
- (id)initWithObjects:(const id*)objects count:(NSUInteger)count;
- (NSUInteger)count;
- (id)objectAtIndex:(NSUInteger)index;
@end

@interface NSDictionary : NSObject {
    id* keys;
    id* values;
    NSUInteger count;
}
+ (id)dictionaryWithObject:(id)object forKey:(id)key;
- (id)initWithObjects:(const id*)objects forKeys:(const id*)keys count:(NSUInteger)count;
- (NSUInteger)count;
/** Keys compare with isEqual:. */
- (id)objectForKey:(id)key;
@end

@interface NSError : NSObject {
    NSString* domain;
    NSInteger code;
}
+ (id)errorWithDomain:(NSString*)domain code:(NSInteger)code userInfo:(NSDictionary*)userInfo;
- (NSString*)domain;
- (NSInteger)code;
@end

@interface NSURL : NSObject {
    NSString* path;
}
/** A file URL of an absolute path. */
+ (NSURL*)fileURLWithPath:(NSString*)path;
- (BOOL)isFileURL;
- (NSString*)path;
@end
