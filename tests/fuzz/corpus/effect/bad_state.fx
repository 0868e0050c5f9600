technique10 T { pass P { SetBlendState(Missing, float4(0,0,0,0), 1); } }
