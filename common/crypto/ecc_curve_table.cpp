/*
 * Keeps one OpenSSL group per built-in curve, in slots that run parallel to the constant table of
 * ids and NIDs. EccCurveTableInit fills the slots through g_maker, EccGetGroup lends them out and
 * EccNewEcKey copies one into a key. Nothing here locks, so init, free and a change of maker must
 * not overlap with use.
 */
#include "common/crypto/ecc_curve_table.h"

#include <openssl/obj_mac.h>

namespace {

const EccCurveInfo kCurves[ECC_CURVE_COUNT] = {
    {KEY_TYPE_SM2, NID_sm2, "SM2 curve over a 256 bit prime field"},
    {KEY_TYPE_ECC_P192, NID_X9_62_prime192v1, "NIST/X9.62/SECG curve over a 192 bit prime field"},
    {KEY_TYPE_ECC_P224, NID_secp224r1, "NIST/SECG curve over a 224 bit prime field"},
    {KEY_TYPE_ECC_P256, NID_X9_62_prime256v1, "X9.62/SECG curve over a 256 bit prime field"},
    {KEY_TYPE_ECC_P384, NID_secp384r1, "NIST/SECG curve over a 384 bit prime field"},
    {KEY_TYPE_ECC_P521, NID_secp521r1, "NIST/SECG curve over a 521 bit prime field"},
    {KEY_TYPE_ECC_SECP192K1, NID_secp192k1, "SECG curve over a 192 bit prime field"},
    {KEY_TYPE_ECC_SECP224K1, NID_secp224k1, "SECG curve over a 224 bit prime field"},
    {KEY_TYPE_ECC_SECP256K1, NID_secp256k1, "SECG curve over a 256 bit prime field"},
};

// g_groups[i] belongs to kCurves[i]; an empty slot means the group is not built.
EC_GROUP* g_groups[ECC_CURVE_COUNT];

EC_GROUP* MakeByName(int nid) { return EC_GROUP_new_by_curve_name(nid); }
EccGroupMaker g_maker = MakeByName;

int IndexOf(EccCurveId id)
{
    for (uint32_t i = 0; i < ECC_CURVE_COUNT; ++i)
        if (kCurves[i].id == id)
            return (int)i;
    return -1;
}

} // namespace

const EccCurveInfo* EccCurveAt(uint32_t index)
{
    return index < ECC_CURVE_COUNT ? &kCurves[index] : nullptr;
}

const EccCurveInfo* EccCurveById(EccCurveId id)
{
    int i = IndexOf(id);
    return i < 0 ? nullptr : &kCurves[i];
}

int32_t EccCurveIdFromNid(int nid)
{
    for (const EccCurveInfo& c : kCurves)
        if (c.nid == nid)
            return (int32_t)c.id;
    return -1;
}

ClErrorCode EccCurveTableInit(void)
{
    for (uint32_t i = 0; i < ECC_CURVE_COUNT; ++i) {
        // A slot already filled is kept, so a second call builds nothing and still answers 0.
        if (!g_groups[i])
            g_groups[i] = g_maker(kCurves[i].nid);
        if (!g_groups[i]) {
            /* Half a table is no table: a later start builds all nine anew. */
            EccCurveTableFree();
            return CL_ERR_NO_MEMORY;
        }
    }
    return CL_OK;
}

void EccCurveTableFree(void)
{
    for (EC_GROUP*& g : g_groups) {
        EC_GROUP_free(g);
        g = nullptr;
    }
}

// An id outside the table and an unbuilt table look alike to the caller: both give null.
const EC_GROUP* EccGetGroup(EccCurveId id)
{
    int i = IndexOf(id);
    return i < 0 ? nullptr : g_groups[i];
}

EC_KEY* EccNewEcKey(EccCurveId id)
{
    const EC_GROUP* group = EccGetGroup(id);
    if (!group)
        return nullptr;
    EC_KEY* key = EC_KEY_new();
    // EC_KEY_set_group copies the group, so the key stays valid after EccCurveTableFree.
    if (key && EC_KEY_set_group(key, group) != 1) {
        EC_KEY_free(key);
        key = nullptr;
    }
    return key;
}

EC_KEY* EccNewSm2EcKey(void) { return EccNewEcKey(KEY_TYPE_SM2); }

// Groups already in the table stay; the new maker is used for empty slots at the next init.
void EccSetGroupMaker(EccGroupMaker maker) { g_maker = maker ? maker : MakeByName; }
