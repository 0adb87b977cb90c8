#ifndef VELLUMORA_NATIVE_LIB_APP_H
#define VELLUMORA_NATIVE_LIB_APP_H

/* The C interface of the Vellumora core library (libnative_lib_app.so / native_lib_app.dll).
 *
 * The application checks the interface constant first, hands over its delivery function, then
 * makes every call through the dispatcher: the arguments travel in a buffer the core allocated
 * (and frees after the call), and exactly one reply comes back later through the delivery
 * function on the reply port the call named. Byte 0 of every reply is the action byte
 * (0 success, 1 error, 2 stream closed, 3 failure inside the core).
 *
 * Replies are handed over, not copied: a whole catalogue is tens of megabytes. */

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define VL_CORE_EXPORT __declspec(dllexport)
#else
#define VL_CORE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Posts one message to a reply port. Returns true when the receiver took the block: it then owns
 * it and gives it back with vl_core_buffer_release once read (from any thread). Returns false when
 * the port is closed or unknown; the block stays the core's. */
typedef bool (*vl_core_deliver_fn)(int64_t port, uint8_t* message, int32_t length);

/* Runs once when the process ends. */
typedef void (*vl_core_shutdown_fn)(void* context);

VL_CORE_EXPORT int32_t vl_core_interface_constant(void);

/* Takes ownership of `arguments` (a block from vl_core_buffer_alloc/grow). */
VL_CORE_EXPORT void vl_core_dispatch(int32_t function_id, int64_t reply_port, uint8_t* arguments,
                                     int32_t capacity, int32_t length);

VL_CORE_EXPORT uint8_t* vl_core_buffer_alloc(int32_t capacity);
VL_CORE_EXPORT uint8_t* vl_core_buffer_grow(uint8_t* buffer, int32_t old_capacity,
                                            int32_t new_capacity);

/* Frees a delivered message block. */
VL_CORE_EXPORT void vl_core_buffer_release(uint8_t* buffer);

VL_CORE_EXPORT void vl_core_set_delivery(vl_core_deliver_fn deliver);

/* Hands the application's message-runtime data to the core; the result is reserved. */
VL_CORE_EXPORT intptr_t vl_core_runtime_init(void* runtime_data);

VL_CORE_EXPORT vl_core_shutdown_fn vl_core_shutdown_hook(void);

#ifdef __cplusplus
}
#endif

#endif
