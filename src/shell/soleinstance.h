#pragma once
// The one instance of a window class that is reached through its class
// (the implicit instance): created on first use, disposed of by Close(),
// and forgotten when it goes by any other way (its parent window closing).
// A class T derives from SoleInstance<T> and befriends it when its
// constructor is private.
namespace shell {

template <class T>
class SoleInstance {
public:
    // The existing instance, or a new one.
    static T* Instance() {
        if (!slot()) slot() = new T();
        return slot();
    }
    static bool Exists() { return slot() != nullptr; }
    // Closes and disposes of the instance; the next use starts afresh.
    static void Close() { delete slot(); }

protected:
    SoleInstance() = default;
    ~SoleInstance() {
        if (slot() && static_cast<SoleInstance*>(slot()) == this) slot() = nullptr;
    }

private:
    static T*& slot() {
        static T* instance = nullptr;
        return instance;
    }
};

} // namespace shell
