#pragma once

// The main dispatch queue, for systems without libdispatch: work handed to it runs later on the
// main thread, in order, when the layer's main queue is run (LayerControls.h).

typedef struct opaqueDispatchQueue* dispatch_queue_t;
typedef void (*dispatch_function_t) (void* context);

dispatch_queue_t dispatch_get_main_queue();
void dispatch_async_f (dispatch_queue_t queue, void* context, dispatch_function_t work);
