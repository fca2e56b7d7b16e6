# Escape-time kernels and image renderers.
target_sources(tesmora_engine PRIVATE EscapeRenderers.cpp)
