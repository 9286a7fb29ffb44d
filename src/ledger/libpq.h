#pragma once

// libpq, the PostgreSQL client library, loaded when a shared ledger first connects
// (platform/latelibrary.h): it brings some twenty libraries of its own, and a kiosk with its own
// ledger file never uses it. The declarations are libpq's own header's, so each function is
// called with the types that header gives it.

#include "platform/latelibrary.h"

#include <libpq-fe.h>

#include <string>

namespace raffle::pg {

// The functions of libpq the shared ledger calls, named as libpq names them.
#define RAFFLE_LIBPQ_FUNCTIONS(X)                                                                                      \
    X(PQbackendPID)                                                                                                    \
    X(PQclear)                                                                                                         \
    X(PQconnectdbParams)                                                                                               \
    X(PQconninfoFree)                                                                                                  \
    X(PQconninfoParse)                                                                                                 \
    X(PQconsumeInput)                                                                                                  \
    X(PQdb)                                                                                                            \
    X(PQerrorMessage)                                                                                                  \
    X(PQfinish)                                                                                                        \
    X(PQflush)                                                                                                         \
    X(PQfreemem)                                                                                                       \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQhost)                                                                                                          \
    X(PQisBusy)                                                                                                        \
    X(PQntuples)                                                                                                       \
    X(PQpass)                                                                                                          \
    X(PQport)                                                                                                          \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendPrepare)                                                                                                   \
    X(PQsendQuery)                                                                                                     \
    X(PQsendQueryParams)                                                                                               \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQsetnonblocking)                                                                                                \
    X(PQsocket)                                                                                                        \
    X(PQstatus)

struct LibPq {
    RAFFLE_LIBPQ_FUNCTIONS(RAFFLE_LATE_MEMBER)
};

// The library's file name: the ABI has kept its major version 5 since PostgreSQL 8.2.
inline const std::string libPqFile = platform::libraryFile("libpq", 5);

// libpq, loaded at the first call from any thread; nullptr when it cannot be loaded or lacks
// a function, and then libPqProblem() says why (English, for the operator's red line).
const LibPq *libPq();
std::string libPqProblem();

} // namespace raffle::pg
