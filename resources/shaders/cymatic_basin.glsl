// The liquid basin (skins cymaticBasin and liquidMercury): a damped wave equation on a pair of
// RGBA16F textures (red: height, green: vertical velocity, blue: hue key of the last drops, alpha:
// how much tint they left), shown by one of two looks that differ in the fragment only.

// @function basin_seed compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0), rgba16f) writeonly uniform image2D field;
void main() {
    ivec2 size = imageSize(field);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    imageStore(field, p, vec4(0.0, 0.0, 0.5, 0.0));
}

// @function basin_stamp compute
layout(local_size_x = 16, local_size_y = 16) in;
struct BasinStamp { vec2 centre; float strength; float radius; vec2 push; float hue; float reserved; };
layout(std140, KERNEL_BUFFER(0)) uniform BasinStamps { BasinStamp stamps[64]; };
layout(std140, KERNEL_BUFFER(1)) uniform BasinStampCount { uint stampCount; };
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = textureSize(src, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec4 s = texelFetch(src, p, 0);
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    vec2 scale = vec2(size) / float(max(size.x, size.y));
    uint n = min(stampCount, 64u);
    for (uint i = 0u; i < n; ++i) {
        BasinStamp st = stamps[i];
        vec2 d = (uv - st.centre) * scale;
        float r = max(st.radius, 1e-4);
        float w = exp(-dot(d, d) / (0.25 * r * r));
        // A drop pushes the surface down; a push raises the liquid ahead of it and lowers it behind.
        s.r -= st.strength * w * 3.0;
        s.g += dot(st.push, d / r) * w * 6.0;
        float t = w * clamp(st.strength * 4.0, 0.0, 1.0);
        s.b = mix(s.b, st.hue, clamp(t / max(s.a + t, 1e-4), 0.0, 1.0));
        s.a = clamp(s.a + t, 0.0, 1.0);
    }
    imageStore(dst, p, s);
}

// @function basin_step compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform BasinStepU {
    float dt; float damping; float waveSpeed2; float heightDecay; float viscosity; float tintDecay;
    float clampLimit; float time; float forcingAmp; float reserved;
};
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = textureSize(src, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    ivec2 hi = size - 1;
    vec4 c = texelFetch(src, p, 0);
    vec4 l = texelFetch(src, clamp(p + ivec2(-1, 0), ivec2(0), hi), 0);
    vec4 r = texelFetch(src, clamp(p + ivec2(1, 0), ivec2(0), hi), 0);
    vec4 u = texelFetch(src, clamp(p + ivec2(0, -1), ivec2(0), hi), 0);
    vec4 d = texelFetch(src, clamp(p + ivec2(0, 1), ivec2(0), hi), 0);
    float lapH = l.r + r.r + u.r + d.r - 4.0 * c.r;
    float lapV = l.g + r.g + u.g + d.g - 4.0 * c.g;
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    // A faint standing forcing keeps the surface alive between drops.
    float forcing = forcingAmp * sin(time * 2.1 + uv.x * 17.0) * sin(time * 1.3 + uv.y * 13.0);
    float vel = (c.g + dt * (waveSpeed2 * lapH + viscosity * lapV)) * damping;
    // The forcing nudges the height, not the velocity, so it never builds into a standing pattern.
    float height = clamp((c.r + dt * vel + forcing) * heightDecay, -clampLimit, clampLimit);
    float tint = c.a * tintDecay;
    float hue = mix(c.b, 0.25 * (l.b + r.b + u.b + d.b), 0.1);
    imageStore(dst, p, vec4(height, clamp(vel, -clampLimit, clampLimit), hue, tint));
}

// @function basin_present_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function basin_present_lines_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform BasinPresentU {
    vec2 texel; float normalStrength; float specPower;
    vec4 baseColor; vec4 hueA; vec4 hueB; vec4 hueC; vec4 lightColor; vec4 lightDir;
    float heightColorScale; float velocityGlow; float vignette; float causticAmt;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
vec3 headColour(float key) {
    return key < 0.5 ? mix(hueA.rgb, hueB.rgb, smoothstep(0.05, 0.5, key))
                     : mix(hueB.rgb, hueC.rgb, smoothstep(0.5, 0.95, key));
}
void main() {
    vec4 s = texture(field, vUV);
    // Forward differences (three samples a pixel), doubled to the two-texel span of a central one.
    float hx = 2.0 * (texture(field, vUV + vec2(texel.x, 0.0)).r - s.r);
    float hy = 2.0 * (texture(field, vUV + vec2(0.0, texel.y)).r - s.r);
    vec2 slope = vec2(hx, hy) * normalStrength;
    // Contour lines of the height; the calm level sits between two lines, so still water is dark.
    float level = s.r * heightColorScale + 0.5;
    float toLine = min(fract(level), 1.0 - fract(level));
    float line = 1.0 - smoothstep(0.0, 1.5 * fwidth(level) + 0.03, toLine);
    float light = clamp01(dot(normalize(vec3(-slope, 1.0)), normalize(vec3(lightDir.xy, 0.6))));
    vec3 ink = mix(lightColor.rgb, headColour(s.b), clamp01(s.a * 1.5));
    vec3 colour = baseColor.rgb + ink * line * (0.25 + 0.75 * pow(light, specPower * 0.1));
    colour += ink * abs(s.g) * velocityGlow;
    colour += lightColor.rgb * causticAmt * clamp01(length(slope) * 0.5);
    vec2 q = vUV - 0.5;
    colour *= 1.0 - vignette * dot(q, q) * 2.0;
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}

// @function basin_present_mercury_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform BasinPresentU {
    vec2 texel; float normalStrength; float specPower;
    vec4 baseColor; vec4 hueA; vec4 hueB; vec4 hueC; vec4 lightColor; vec4 lightDir;
    float heightColorScale; float velocityGlow; float vignette; float causticAmt;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
vec3 headColour(float key) {
    return key < 0.5 ? mix(hueA.rgb, hueB.rgb, smoothstep(0.05, 0.5, key))
                     : mix(hueB.rgb, hueC.rgb, smoothstep(0.5, 0.95, key));
}
void main() {
    vec4 s = texture(field, vUV);
    // Forward differences (three samples a pixel), doubled to the two-texel span of a central one.
    float hx = 2.0 * (texture(field, vUV + vec2(texel.x, 0.0)).r - s.r);
    float hy = 2.0 * (texture(field, vUV + vec2(0.0, texel.y)).r - s.r);
    vec3 n = normalize(vec3(-hx * normalStrength, -hy * normalStrength, 1.0));
    vec3 l = normalize(vec3(lightDir.xy, 0.8));
    vec3 view = vec3(0.0, 0.0, 1.0);
    vec3 halfway = normalize(l + view);
    float spec = pow(clamp01(dot(n, halfway)), specPower * 4.0);
    // A polished metal: a cool environment gradient seen in the tilted surface, then the light.
    vec3 reflected = reflect(-view, n);
    float sky = clamp01(0.5 + 0.5 * reflected.y + 0.3 * reflected.x);
    vec3 metal = mix(vec3(0.16, 0.17, 0.2), vec3(0.72, 0.76, 0.82), sky);
    metal = mix(metal, metal * (0.6 + 0.8 * headColour(s.b)), clamp01(s.a));
    vec3 colour = baseColor.rgb + metal * (0.35 + 0.65 * clamp01(dot(n, l))) + lightColor.rgb * spec;
    colour += headColour(s.b) * abs(s.g) * velocityGlow * 0.5;
    colour += lightColor.rgb * causticAmt * clamp01(s.r * heightColorScale * 0.05);
    vec2 q = vUV - 0.5;
    colour *= 1.0 - vignette * dot(q, q) * 2.0;
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
