// A shared library opened on its first use instead of at program start.
// Libraries that only some runs need (unzipping, shader translation, web
// requests, ...) are kept out of the program's start-up this way: loading
// them and their own libraries costs start-up time and memory that most runs
// never get back. A caller keeps a table of the functions it calls, typed
// from the library's own header:
//
//     struct Zip { decltype(&zip_open) open; ... };
//     Zip zip;
//     HostSharedLibrary library("libzip.so.4");
//     bool ready = library.Open([](HostSymbolBinder& bind) { bind(zip.open, "zip_open"); ... });
//
// A library or function that is missing leaves Open false, and the caller
// fails as it does when the library's own call fails.
#pragma once

#include <mutex>

class HostSymbolBinder {
public:
    explicit HostSymbolBinder(void* handle) : m_handle(handle) {}
    // Sets the function to the library's symbol of that name (null when absent).
    template <class Function>
    void operator()(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Find(name));
    }
    // Every symbol asked for was found.
    bool Complete() const { return m_complete; }

private:
    void* Find(const char* name);
    void* m_handle;
    bool m_complete = true;
};

class HostSharedLibrary {
public:
    explicit HostSharedLibrary(const char* soname) : m_soname(soname) {}

    // Opens the library and binds the table the first time (from any thread;
    // a second caller waits for the first); later calls give the first answer.
    template <class BindAll>
    bool Open(BindAll bindAll)
    {
        std::call_once(m_once, [this, &bindAll] {
            void* handle = OpenHandle();
            if (handle == nullptr) return;
            HostSymbolBinder binder(handle);
            bindAll(binder);
            m_ready = binder.Complete();
        });
        return m_ready;
    }

private:
    void* OpenHandle();
    const char* m_soname;
    std::once_flag m_once;
    bool m_ready = false;
};
