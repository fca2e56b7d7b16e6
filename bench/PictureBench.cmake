# SPDX-License-Identifier: MIT
tesmora_bench(picture_bench SOURCES PictureBench.cpp LIBS tesmora_module Qt6::Gui)
