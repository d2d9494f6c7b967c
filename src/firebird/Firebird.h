#pragma once
// The whole client layer: the library, an attachment, its transactions and statements, and
// the exact decimal they exchange. A file that needs one of them includes that one alone.
#include "firebird/Client.h"
#include "firebird/Database.h"
#include "firebird/Decimal.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
