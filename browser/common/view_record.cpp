/*
 * Hangs one record on each web view as GObject data, so that the record lives exactly as long as
 * the view object. MakeViewRecord has to run before any part is started, as RecordForPart only
 * finds a record and never makes one. Two counters follow how many records and parts are alive.
 */
#include "browser/common/view_record.h"

#include <glib-object.h>
#include <webkit2/webkit2.h>

namespace quorvel {
namespace {

// Plain counters without a lock: records and parts have to be made and ended on one thread.
std::size_t live_records = 0;
std::size_t live_parts = 0;

GQuark RecordKey() {
  static const GQuark key = g_quark_from_static_string("quorvel-view-record");
  return key;
}

}  // namespace

ViewRecord::ViewRecord() { ++live_records; }

void PartMade() { ++live_parts; }

// NewPart's deleter calls this after the delete, so a part still counts while its destructor runs.
void PartEnded() { --live_parts; }

ViewRecord::~ViewRecord() { --live_records; }

ViewRecord& MakeViewRecord(WebKitWebView* view) {
  // Setting the data a second time would delete the record already there, and with it the parts
  // that others hold pointers to.
  if (ViewRecord* record = RecordOf(view)) return *record;
  auto* record = new ViewRecord();
  // Data set with a notify is dropped at finalize, after the view's signal handlers are gone.
  g_object_set_qdata_full(G_OBJECT(view), RecordKey(), record,
                          [](gpointer data) { delete static_cast<ViewRecord*>(data); });
  return *record;
}

ViewRecord* RecordOf(WebKitWebView* view) {
  return view ? static_cast<ViewRecord*>(g_object_get_qdata(G_OBJECT(view), RecordKey())) : nullptr;
}

ViewRecord* RecordForPart(WebKitWebView* view) {
  ViewRecord* record = RecordOf(view);
  g_return_val_if_fail(record, nullptr);
  return record;
}

std::size_t LiveViewRecordsForTesting() { return live_records; }

std::size_t LiveViewPartsForTesting() { return live_parts; }

}  // namespace quorvel
