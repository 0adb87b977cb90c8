#pragma once

#include <stdexcept>
#include <string>

namespace vellumora::native {

// Misuse of the bridge: initialised twice, called before initialisation, interface mismatch.
class NativeStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A missing export, reported with how the library was opened.
class NativeArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The library file could not be opened (the loader's message names the file).
class NativeLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An error reply of the core: the text is exactly the core's message.
class CoreErrorReply : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A failure inside the core (reply action 3), distinct from the core's error replies.
class CoreFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The stream-closed signal (reply action 2): ends a stream normally, fails a normal call.
class StreamClosedSignal : public std::runtime_error
{
public:
    StreamClosedSignal() : std::runtime_error("Stream closed") {}
};

// The error item of an event stream, carrying the core's text.
class StreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellumora::native
