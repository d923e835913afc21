#include "browser/engine/engine_data.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/page_memory.h"
#include "core/common/list_file_place.h"
#include "core/common/web_data_place.h"

namespace quorvel {
namespace {

// wxWidgets 3.2 makes its view with webkit_web_view_new(), that is with the engine's default
// context, and offers no way to hand it one of the program's own; the default context, made by the
// engine on first demand, would take the default folders named after the executable. So the first
// construction of a context is given the program's data manager as its construction property, the
// one way the engine takes one. The class's constructor is put back at once.
GObject* (*engine_constructor)(GType, guint, GObjectConstructParam*) = nullptr;
WebKitWebsiteDataManager* prepared_manager = nullptr;

// Puts `value` in place of the given construction property, or adds it.
void SetConstructProperty(std::vector<GObjectConstructParam>& params, GParamSpec* property, GValue* value) {
  for (auto& param : params) {
    if (param.pspec == property) {
      param.value = value;
      return;
    }
  }
  params.push_back({property, value});
}

GObject* ConstructWithPreparedData(GType type, guint count, GObjectConstructParam* given) {
  auto* object_class = G_OBJECT_CLASS(g_type_class_peek(type));
  GValue manager = G_VALUE_INIT;
  g_value_init(&manager, WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
  g_value_set_object(&manager, prepared_manager);
  // The page processes' memory bound is a construction property of the context too.
  GValue memory = G_VALUE_INIT;
  g_value_init(&memory, WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS);
  g_value_take_boxed(&memory, NewPageMemorySettings());
  std::vector<GObjectConstructParam> params(given, given + count);
  SetConstructProperty(params, g_object_class_find_property(object_class, "website-data-manager"), &manager);
  SetConstructProperty(params, g_object_class_find_property(object_class, "memory-pressure-settings"),
                       &memory);
  GObject* context = engine_constructor(type, static_cast<guint>(params.size()), params.data());
  g_value_unset(&memory);
  g_value_unset(&manager);
  return context;
}

WebKitWebsiteDataManager* LastingDataManager(const WebDataFolders& folders) {
  // The HSTS list is data the user was given by sites, not a cache: it goes with the cookies.
  auto* manager = webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                                  "base-cache-directory", folders.cache.c_str(),
                                                  "hsts-cache-directory", folders.data.c_str(), nullptr);
  const std::string cookies = folders.data + "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

}  // namespace

bool SetUpEngineData() {
  const WebDataFolders folders = ChooseWebDataFolders(CurrentUserFolders());
  const auto failure = PrepareWebDataFolders(folders);
  if (failure) {
    std::fprintf(
        stderr,
        "quorvel-search: cannot keep web data in %s (%s); cookies and site data last for this run only\n",
        failure->folder.c_str(), std::strerror(failure->code));
    prepared_manager = webkit_website_data_manager_new_ephemeral();
  } else {
    prepared_manager = LastingDataManager(folders);
  }

  auto* context_class = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
  engine_constructor = context_class->constructor;
  context_class->constructor = ConstructWithPreparedData;
  WebKitWebContext* context = webkit_web_context_get_default();
  context_class->constructor = engine_constructor;
  g_type_class_unref(context_class);

  const bool prepared = webkit_web_context_get_website_data_manager(context) == prepared_manager;
  g_clear_object(&prepared_manager);
  if (!prepared) {
    std::fprintf(stderr, "quorvel-search: the web engine was started before its data was set up\n");
    return false;
  }
  return !failure;
}

}  // namespace quorvel
