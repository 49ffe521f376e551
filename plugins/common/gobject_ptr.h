// RAII owners for GLib/GObject handles used by the plug-ins.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kestrova::platform::plugin {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};

// Owns one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
// Owns a string from g_malloc.
using GStringPtr = std::unique_ptr<gchar, GFree>;

struct GStrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

}  // namespace kestrova::platform::plugin
