/*
 * Throws the exception that refuses direct construction of a process-wide object.
 */
#include "app/singleton.h"

#include "platform/core/exception.h"

void RaiseCantCreateClass(const std::string& class_name) { throw Exception("Cant create class " + class_name); }
