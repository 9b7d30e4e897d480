/*
 * Scans one response table in order and returns its first entry of the wanted kind with a matching
 * message or id, so a later duplicate is never reached.
 */
#include "eventhan.h"

const TResponseTableEntry* TEventHandler::Search(const TResponseTableEntry* table,
                                                 TResponseTableEntry::Kind kind, UINT msg,
                                                 UINT id) {
  for (const TResponseTableEntry* e = table; e->kind != TResponseTableEntry::End; ++e) {
    if (e->kind != kind) continue;
    if (kind == TResponseTableEntry::Message ? e->msg == msg : e->id == id) return e;
  }
  return nullptr;
}
