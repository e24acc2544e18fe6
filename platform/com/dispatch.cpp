/*
 * Helps an IDispatch implementation that dispatches by id: it finds a member's id by name without
 * regard to ASCII case, checks argument counts, and fetches a positional argument of a required
 * type from DISPPARAMS, which stores arguments in reverse.
 */
#include "zave/com/server.h"

namespace zave::com {

namespace {

OLECHAR Lower(OLECHAR c)
{
    // Only ASCII A to Z fold; any other character must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<OLECHAR>(c - u'A' + u'a') : c;
}

bool SameName(const OLECHAR* a, const OLECHAR* b)
{
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b))
            return false;
    }
    // Equal only when both strings end together, so "Count" does not match "CountX".
    return *a == *b;
}

}  // namespace

HRESULT DispatchIdsOfNames(std::span<const DispatchMember> members, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (count == 0)
        return S_OK;
    if (!names || !ids)
        return E_POINTER;
    // Any names after the first stay unknown: names {"add", "x"} give ids {id of add,
    // DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (names[0]) {
        for (const DispatchMember& member : members) {
            if (SameName(member.name, names[0])) {
                ids[0] = member.id;
                break;
            }
        }
    }
    for (UINT i = 0; i < count; ++i) {
        if (ids[i] == DISPID_UNKNOWN)
            return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
}

HRESULT CheckDispatchArguments(const DISPPARAMS* params, UINT count)
{
    if (!params)
        return count == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0)
        return DISP_E_NONAMEDARGS;
    if (params->cArgs != count || (count > 0 && !params->rgvarg))
        return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

HRESULT DispatchArgument(const DISPPARAMS* params, UINT position, VARTYPE type, VARIANTARG** arg, UINT* argError)
{
    if (!arg)
        return E_POINTER;
    *arg = nullptr;
    if (!params || position >= params->cArgs || !params->rgvarg)
        return DISP_E_BADPARAMCOUNT;
    // With cArgs 3, position 0 is rgvarg[2] and position 2 is rgvarg[0].
    const UINT index = params->cArgs - 1 - position;
    if (params->rgvarg[index].vt != type) {
        if (argError)
            *argError = index;
        return DISP_E_TYPEMISMATCH;
    }
    *arg = &params->rgvarg[index];
    return S_OK;
}

}  // namespace zave::com
