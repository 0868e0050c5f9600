float4 a /* unterminated
