// Materials: up to four textures (or system-texture slots), a blend word with its cached
// texture-stage permutation, per-stage texture-coordinate generation, lighting sources and a
// stencil mode. Selecting a material puts all of it on the device.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

class GTexture;

// Flag bits of a material.
enum : uint32_t {
    GMAT_SYS_TEXTURES = 0x1,  // textures come from the system-texture slots
    GMAT_LIGHTING = 0x2,      // lighting sources are set
    GMAT_TEXGEN = 0x4,        // texture-coordinate generation by the material
};

enum { GHW_PERM_PIXEL_SHADER = 41, GHW_PERM_VERTEX_SHADER = 42 };

class GMaterial {
public:
    GResource head;
    uint32_t flagBits = GMAT_TEXGEN;
    GTexture* textures[4] = {};
    int32_t slots[4] = {};
    uint32_t blend = 0;
    int32_t second = 0;  // 0 single texture, -1 custom record, else the two-texture key
    GPermutation* permutation = nullptr;
    int32_t stencilMode = 0;
    uint8_t texGenMode[4] = {};
    uint8_t texGenMatrix[4] = {};
    uint8_t lighting[4] = {};  // enable, diffuse, emissive, ambient source
    GMaterial* next = nullptr;

    GMaterial();
    ~GMaterial();
    GMaterial(const GMaterial&) = delete;
    GMaterial& operator=(const GMaterial&) = delete;

    void SetBlend(uint32_t blendWord);
    void SetBlend2(uint32_t blendWord, int32_t key);
    // The cache entry of the record: when it is already there it is applied and the result is 0;
    // otherwise the result is the index of the new entry, or -1 with the cache full (no permutation).
    int32_t SetCustom(const GPermRecord& record, uint32_t blendWord);
    void SetSysTextures(int32_t slot0, int32_t slot1, int32_t slot2, int32_t slot3);
    void SetTexture(int32_t stage, GTexture* texture);
    void SetTexGen(int32_t stage, int32_t mode, int32_t matrix);
    void SetTexGenAll(int32_t mode, int32_t matrix);
    void ClearTexGenFlag() { flagBits &= ~GMAT_TEXGEN; }
    void SetLighting(int32_t enable, uint8_t diffuse, uint8_t emissive, uint8_t ambient);
    void CopyLighting(const uint8_t* bytes);
    // -1 without a device, else 0.
    int32_t BindTextures();
    int32_t Select(uint32_t extraFlags);
    static bool Validate(const GMaterial* material);
};

GMaterial* ghw_MaterialCreate(GTexture* texture, uint32_t blend);
GMaterial* ghw_MaterialCreatePlain(GTexture* texture, uint32_t blend);
GMaterial* ghw_MaterialCreate2(GTexture* texture0, GTexture* texture1, uint32_t blend, int32_t key);
GMaterial* ghw_MaterialCreate2Plain(GTexture* texture0, GTexture* texture1, uint32_t blend, int32_t key);
GMaterial* ghw_MaterialCreateSysPlain(int32_t slot, uint32_t blend);
GMaterial* ghw_MaterialCreateSys2(int32_t slot0, int32_t slot1, uint32_t blend, int32_t key);
GMaterial* ghw_MaterialCreateSys2Plain(int32_t slot0, int32_t slot1, uint32_t blend, int32_t key);
GMaterial* ghw_MaterialCreateCustom(GTexture* texture, const GPermRecord* record, uint32_t blend);
GMaterial* ghw_MaterialCreateCustom2(GTexture* texture0, GTexture* texture1, const GPermRecord* record, uint32_t blend);
GMaterial* ghw_MaterialCreateCustom2PS(GTexture* texture0, GTexture* texture1, const GPermRecord* record,
                                       uint32_t pixelShader, uint32_t blend);
GMaterial* ghw_MaterialCreateCustom3(GTexture* const textures[4], const GPermRecord* record, uint32_t pixelShader,
                                     uint32_t blend);
GMaterial* ghw_MaterialCreateSysCustom(const int32_t slots[4], const GPermRecord* record, uint32_t blend);
int32_t ghw_MaterialSelect(GMaterial* material, uint32_t extraFlags);
int32_t ghw_MaterialFree(GMaterial* material);
void ghw_MaterialFreeAll();
// The number of texture stages the device can use at once, given at device creation.
void ghw_MaterialSetStages(int32_t stages);
void ghw_ClearSystemTextures();
